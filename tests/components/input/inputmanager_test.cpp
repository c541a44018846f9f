/*
 * Checks Input::InputManager, which takes SDL's events in poll, keeps at most maxQueuedEvents of
 * them, and passes them to its callbacks when they are delivered. Here DeviceLog records each
 * callback call as a line, and deliverOnAnotherThread delivers on a second thread and returns
 * whether a close request came. Each test starts an SdlEventSession, pushes events into SDL's own
 * queue with the fixture helpers, polls, then delivers and compares the logged lines. The cases
 * cover the numbers given to keys and buttons, releases on focus loss, modifier states, the ring
 * filling up, the exit on a second close request, and the rule of one manager at a time.
 */
#include <components/input/inputmanager.h>

#include <tests/components/input/devicelog.h>
#include <tests/fixtures/sdlevents.h>

#include <SDL.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
    using namespace Fixtures;
    using InputTests::deliverOnAnotherThread;
    using InputTests::DeviceLog;
    using testing::AllOf;
    using testing::ElementsAre;
    using testing::HasSubstr;

    class DeviceEvents : public testing::Test
    {
    protected:
        // Kept for the whole test, so that the pushes, polls and SDL_SetModState calls have an SDL
        // event queue to use.
        SdlEventSession sdl;
    };

    // name becomes the test's name, push fills SDL's queue, and expected lists the logged lines in
    // order.
    struct DeliveryCase
    {
        const char* name;
        std::function<void()> push;
        std::vector<std::string> expected;
    };

    // Lets googletest print a case by its name instead of dumping the bytes of the std::function
    // inside it.
    void PrintTo(const DeliveryCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    class DeviceDelivery : public testing::TestWithParam<DeliveryCase>
    {
    protected:
        SdlEventSession sdl;
    };

    const std::vector<DeliveryCase> deliveryCases = {
        {"theAKeyIs97",
         []
         {
             pushKeyDown(SDLK_a);
             pushKeyUp(SDLK_a);
         },
         {"keyPress 97", "keyRelease 97"}},
        {"keypadZeroIs256",
         []
         {
             pushKeyDown(SDLK_KP_0);
             pushKeyUp(SDLK_KP_0);
         },
         {"keyPress 256", "keyRelease 256"}},
        {"aKeyWithoutANumberIsNotDelivered",
         []
         {
             // None of these three codes has a number among the manager's keys, so even their
             // presses log nothing.
             pushKeyDown(SDLK_AUDIOPLAY);
             pushKeyUp(SDLK_AUDIOPLAY);
             pushKeyDown('A');
             pushKeyDown(SDLK_PERCENT);
         },
         {}},
        {"aHeldKeyPressesOncePerRepeatAndReleasesOnce",
         []
         {
             pushKeyDown(SDLK_x);
             // The true marks a repeat. Each repeat delivers another press, but only one release
             // follows.
             pushKeyDown(SDLK_x, true);
             pushKeyDown(SDLK_x, true);
             pushKeyUp(SDLK_x);
         },
         {"keyPress 120", "keyPress 120", "keyPress 120", "keyRelease 120"}},
        {"aDoubleClickIsASingleClickThenADoubleOne",
         []
         {
             // The last argument is the click count. A count of 2 makes the second click "double",
             // and the middle button's count of 3 below does the same.
             pushMouseButtonDown(SDL_BUTTON_LEFT, 10, 20, 1);
             pushMouseButtonUp(SDL_BUTTON_LEFT, 10, 20);
             pushMouseButtonDown(SDL_BUTTON_LEFT, 10, 20, 2);
             pushMouseButtonUp(SDL_BUTTON_LEFT, 10, 20);
         },
         {"mouseClick 10 20 400", "mouseRelease 10 20 400", "mouseClick 10 20 400 double", "mouseRelease 10 20 400"}},
        {"theRightAndMiddleButtonsAre401And402",
         []
         {
             pushMouseButtonDown(SDL_BUTTON_RIGHT, 1, 2, 1);
             pushMouseButtonUp(SDL_BUTTON_RIGHT, 1, 2);
             pushMouseButtonDown(SDL_BUTTON_MIDDLE, 3, 4, 3);
         },
         {"mouseClick 1 2 401", "mouseRelease 1 2 401", "mouseClick 3 4 402 double"}},
        {"theFourthButtonClicksNotButReleasesAs324",
         []
         {
             // The fourth button's press logs nothing, while its release arrives numbered 324.
             pushMouseButtonDown(SDL_BUTTON_X1, 5, 6, 1);
             pushMouseButtonUp(SDL_BUTTON_X1, 5, 6);
         },
         {"mouseRelease 5 6 324"}},
        // Released out of the window, so that no button under the pointer acts on it.
        {"aFocusLossReleasesEveryButtonStillHeldOutsideTheWindow",
         []
         {
             // The middle button is released before focus is lost, so only left and right are
             // still held. Both are released at -1 -1, after every event that came before.
             pushMouseButtonDown(SDL_BUTTON_LEFT, 10, 20, 1);
             pushMouseButtonDown(SDL_BUTTON_RIGHT, 30, 40, 1);
             pushMouseButtonDown(SDL_BUTTON_MIDDLE, 5, 6, 1);
             pushMouseButtonUp(SDL_BUTTON_MIDDLE, 5, 6);
             pushWindowFocusLost();
         },
         {"mouseClick 10 20 400", "mouseClick 30 40 401", "mouseClick 5 6 402", "mouseRelease 5 6 402",
          "mouseRelease -1 -1 400", "mouseRelease -1 -1 401"}},
        {"theWindowSystemsOwnReleaseAfterAFocusLossReachesNothingAndTheNextClickWhole",
         []
         {
             pushMouseButtonDown(SDL_BUTTON_LEFT, 10, 20, 1);
             pushWindowFocusLost();
             // The focus loss has already released the left button, so SDL's own release at 50 60
             // finds nothing held and logs nothing. The next press and release at 7 8 both come
             // through.
             pushMouseButtonUp(SDL_BUTTON_LEFT, 50, 60);
             pushMouseButtonDown(SDL_BUTTON_LEFT, 7, 8, 1);
             pushMouseButtonUp(SDL_BUTTON_LEFT, 7, 8);
         },
         {"mouseClick 10 20 400", "mouseRelease -1 -1 400", "mouseClick 7 8 400", "mouseRelease 7 8 400"}},
        {"aPressAfterAFocusLossKeepsItsOwnRelease",
         []
         {
             pushMouseButtonDown(SDL_BUTTON_LEFT, 10, 20, 1);
             pushWindowFocusLost();
             pushMouseButtonDown(SDL_BUTTON_LEFT, 7, 8, 1);
             pushMouseButtonUp(SDL_BUTTON_LEFT, 7, 8);
         },
         {"mouseClick 10 20 400", "mouseRelease -1 -1 400", "mouseClick 7 8 400", "mouseRelease 7 8 400"}},
        {"aFocusLossReleasesOnlyWhatIsHeldAndOtherReleasesPassAsBefore",
         []
         {
             // A focus loss with nothing held logs nothing. Two in a row after the press release
             // the left button only once. Releases of buttons never pressed (X1 and right) pass
             // through unchanged.
             pushWindowFocusLost();
             pushMouseButtonDown(SDL_BUTTON_LEFT, 1, 2, 1);
             pushWindowFocusLost();
             pushWindowFocusLost();
             pushMouseButtonUp(SDL_BUTTON_X1, 5, 6);
             pushMouseButtonUp(SDL_BUTTON_RIGHT, 3, 4);
         },
         {"mouseClick 1 2 400", "mouseRelease -1 -1 400", "mouseRelease 5 6 324", "mouseRelease 3 4 401"}},
        {"textArrivesWhole",
         []
         {
             // A two-byte text and a thirty-byte text each arrive as one textInput call.
             pushText("\xc3\xa9");
             pushText("thirty bytes of typed text....");
         },
         {"textInput \xc3\xa9", "textInput thirty bytes of typed text...."}},
        {"motionOutOfTheWindowKeepsItsSign",
         []
         {
             // Negative positions, outside the window, keep their sign.
             pushMouseMotion(-5, -7, -3, 2);
             pushMouseMotion(4, 3, 9, -1);
         },
         {"mouseMove -5 -7 -3 2", "mouseMove 4 3 9 -1"}},
        {"theWheelGivesBothAmounts",
         []
         {
             pushMouseWheel(0, -1);
             pushMouseWheel(2, 3);
         },
         {"mouseWheel 0 -1", "mouseWheel 2 3"}},
        {"otherEventsCallNothing",
         []
         {
             // These event types, and a resize with no resize callback set, log nothing.
             pushBareEvent(SDL_TEXTEDITING);
             pushBareEvent(SDL_KEYMAPCHANGED);
             pushBareEvent(SDL_USEREVENT);
             pushBareEvent(SDL_CLIPBOARDUPDATE);
             pushBareEvent(SDL_JOYBUTTONDOWN);
             pushWindowResized(10, 10);
         },
         {}},
    };

    TEST_P(DeviceDelivery, eventsReachTheCallbacksInOrder)
    {
        DeviceLog log;
        GetParam().push();
        // Everything is pushed before one poll, so the whole case arrives as one batch.
        log.manager().poll();
        // false means no close request was taken.
        EXPECT_FALSE(deliverOnAnotherThread(log.manager()));
        EXPECT_EQ(log.lines(), GetParam().expected);
    }

    // Uses the case's name, so each case is reported as its own test.
    INSTANTIATE_TEST_SUITE_P(Cases, DeviceDelivery, testing::ValuesIn(deliveryCases),
                             [](const testing::TestParamInfo<DeliveryCase>& info) { return info.param.name; });

    TEST_F(DeviceEvents, aCloseRequestIsReportedOnceAfterTheBatchIsDelivered)
    {
        DeviceLog log;
        pushKeyDown(SDLK_a);
        // The close request sits between two presses, yet both presses are delivered. The request
        // is reported only through the delivery's result, never as a logged line.
        pushQuit();
        pushKeyDown(SDLK_b);
        log.manager().poll();
        EXPECT_TRUE(deliverOnAnotherThread(log.manager()));
        EXPECT_THAT(log.lines(), ElementsAre("keyPress 97", "keyPress 98"));
        // Nothing was pushed since, so this delivery returns false: one request is reported once.
        log.manager().poll();
        EXPECT_FALSE(deliverOnAnotherThread(log.manager()));
    }

    TEST_F(DeviceEvents, waitingForAnEventLeavesItForThePollAndWithNoneWaitingReturnsFalse)
    {
        DeviceLog log;
        // No event: the wait ends at its deadline, here at once.
        EXPECT_FALSE(log.manager().waitForEvent(std::chrono::milliseconds(0)));
        pushKeyDown(SDLK_a);
        // An event already queued ends even a long wait at once.
        EXPECT_TRUE(log.manager().waitForEvent(std::chrono::hours(1)));
        // Waiting does not take the event out of SDL's queue, so a second wait also ends at once
        // and the poll still finds the event.
        EXPECT_TRUE(log.manager().waitForEvent(std::chrono::hours(1))) << "the first wait took the event";
        log.manager().poll();
        EXPECT_FALSE(deliverOnAnotherThread(log.manager()));
        EXPECT_THAT(log.lines(), ElementsAre("keyPress 97"));
        // The poll emptied SDL's queue, so waiting again returns false.
        EXPECT_FALSE(log.manager().waitForEvent(std::chrono::milliseconds(0)));
    }

    TEST_F(DeviceEvents, droppingWaitingPressesKeepsReleasesAndEverythingElseInOrderButNotWhatWasPolled)
    {
        DeviceLog log;
        pushKeyDown(SDLK_a);
        log.manager().poll();
        pushMouseMotion(5, 6, 1, 1);
        pushKeyDown(SDLK_b);
        pushText("b");
        pushBareEvent(SDL_TEXTEDITING);
        pushKeyUp(SDLK_a);
        pushMouseButtonDown(SDL_BUTTON_LEFT, 5, 6, 1);
        pushMouseWheel(0, 1);
        pushMouseButtonUp(SDL_BUTTON_LEFT, 5, 6);
        pushKeyDown(SDLK_c, true);
        pushMouseButtonDown(SDL_BUTTON_RIGHT, 7, 8, 2);
        pushWindowResized(640, 480);
        pushKeyUp(SDLK_b);
        pushQuit();

        // Thirteen events were pushed after the poll. The key presses of b and c, both button
        // presses, the text and the editing event are dropped. That leaves 7: the motion, two key
        // releases, the wheel, the button release, the resize and the close request. The press of
        // a was already polled, so it is still delivered.
        log.manager().dropWaitingPresses();
        EXPECT_EQ(sdlQueuedEvents(), 7u) << "the text being composed goes with the typed text";
        log.manager().poll();
        EXPECT_TRUE(deliverOnAnotherThread(log.manager())) << "a close request stays";
        EXPECT_THAT(log.lines(), ElementsAre("keyPress 97", "mouseMove 5 6 1 1", "keyRelease 97", "mouseWheel 0 1",
                                             "mouseRelease 5 6 400", "keyRelease 98"));
    }

    TEST_F(DeviceEvents, theModifiersAreEitherKeyOfTheirPair)
    {
        struct Case
        {
            SDL_Keymod state;
            Input::KeyboardModifiers expected;
        };
        // KeyboardModifiers lists ctrl, alt, shift in that order. Either key of a pair sets its
        // flag, and caps, num, GUI, mode and scroll set none.
        const std::vector<Case> cases = {
            {KMOD_NONE, {}},
            {KMOD_LCTRL, {true, false, false}},
            {KMOD_RCTRL, {true, false, false}},
            {KMOD_LALT, {false, true, false}},
            {KMOD_RALT, {false, true, false}},
            {KMOD_LSHIFT, {false, false, true}},
            {KMOD_RSHIFT, {false, false, true}},
            {SDL_Keymod(KMOD_CAPS | KMOD_NUM | KMOD_GUI | KMOD_MODE | KMOD_SCROLL), {}},
            {SDL_Keymod(KMOD_LCTRL | KMOD_RALT | KMOD_RSHIFT), {true, true, true}},
        };
        DeviceLog log;
        for (const Case& c : cases)
        {
            SDL_SetModState(c.state);
            // A poll with no events still reads SDL's modifier state, so getModifiers follows
            // SDL_SetModState.
            log.manager().poll();
            EXPECT_EQ(log.manager().getModifiers(), c.expected) << "SDL modifier state " << c.state;
        }
    }

    TEST_F(DeviceEvents, keysOfOneFrameSeeTheModifiersOfTheEndOfThatPoll)
    {
        DeviceLog log(DeviceLog::Modifiers::endOfPoll);
        pushKeyDown(SDLK_a);
        pushKeyUp(SDLK_a);
        SDL_SetModState(KMOD_LSHIFT);
        log.manager().poll();
        // Newer than the poll: the callbacks must not see it.
        SDL_SetModState(KMOD_LCTRL);
        deliverOnAnotherThread(log.manager());
        // Both key lines show shift, the state at the end of their poll, even though ctrl was set
        // before delivery.
        EXPECT_THAT(log.lines(), ElementsAre("keyPress 97 [shift]", "keyRelease 97 [shift]"));
    }

    TEST_F(DeviceEvents, eachEventCarriesTheModifiersThatCameWithItWhateverThePollEndsWith)
    {
        DeviceLog log(DeviceLog::Modifiers::ofEvent);
        // The end of this poll is where the next one's events start from.
        SDL_SetModState(KMOD_LALT);
        log.manager().poll();
        pushMouseMotion(1, 1, 1, 1);
        SDL_SetModState(KMOD_LCTRL);
        pushKeyDown(SDLK_LCTRL);
        pushKeyDown(SDLK_q);
        pushMouseButtonDown(SDL_BUTTON_LEFT, 2, 3, 1);
        SDL_SetModState(KMOD_NONE);
        pushKeyUp(SDLK_LCTRL);
        pushMouseButtonUp(SDL_BUTTON_LEFT, 2, 3);
        pushKeyUp(SDLK_q);
        SDL_SetModState(KMOD_RSHIFT);
        // The motion was pushed while alt, set before the previous poll, was still in effect. The
        // ctrl presses and the click came after ctrl was set, and the releases after it was
        // cleared. The shift set just before this poll shows only in getModifiers.
        log.manager().poll();
        deliverOnAnotherThread(log.manager());
        EXPECT_THAT(log.lines(), ElementsAre("mouseMove 1 1 1 1 [alt]", "keyPress 306 [ctrl]", "keyPress 113 [ctrl]",
                                             "mouseClick 2 3 400 [ctrl]", "keyRelease 306 []",
                                             "mouseRelease 2 3 400 []", "keyRelease 113 []"));
        EXPECT_EQ(log.manager().getModifiers(), (Input::KeyboardModifiers{false, false, true}))
            << "the current state keeps its meaning";
    }

    TEST_F(DeviceEvents, aResizeOrAChangeOfDisplayReachesItsCallbackInsideThePollBeforeAnyEventIsDelivered)
    {
        DeviceLog log;
        std::vector<std::string> seen;
        // These callbacks log into seen rather than through DeviceLog, so the test can count how
        // many DeviceLog calls came before each one.
        log.manager().setWindowResizedCallback(
            [&](int32_t width, int32_t height)
            {
                seen.push_back(std::to_string(width) + "x" + std::to_string(height) + " after " +
                               std::to_string(log.lines().size()) + " calls");
            });
        log.manager().setDisplayChangedCallback(
            [&] { seen.push_back("display changed after " + std::to_string(log.lines().size()) + " calls"); });
        pushKeyDown(SDLK_a);
        pushWindowResized(800, 600);
        pushWindowDisplayChanged(1);
        pushKeyDown(SDLK_b);
        log.manager().poll();
        // "after 0 calls" shows both callbacks ran inside poll, before any key was delivered.
        EXPECT_THAT(seen, ElementsAre("800x600 after 0 calls", "display changed after 0 calls"));
        deliverOnAnotherThread(log.manager());
        EXPECT_THAT(log.lines(), ElementsAre("keyPress 97", "keyPress 98"));
        // Delivery does not call them a second time.
        EXPECT_EQ(seen.size(), 2u);
    }

    TEST_F(DeviceEvents, aFullRingLeavesTheRestInSdlsQueueInOrderAndPollingDoesNotWait)
    {
        DeviceLog log;
        for (int32_t i = 0; i < 600; i++)
            pushMouseMotion(i, 0, 1, 0);

        log.manager().poll();
        // The ring took 499 motions, leaving 600 − 499 = 101 in SDL's queue.
        EXPECT_EQ(sdlQueuedEvents(), 101u);
        log.manager().poll();
        EXPECT_EQ(sdlQueuedEvents(), 101u) << "a poll into a full ring takes nothing";

        deliverOnAnotherThread(log.manager());
        // A delivery empties the full ring, so 499 lines equal maxQueuedEvents.
        ASSERT_EQ(log.lines().size(), Input::InputManager::maxQueuedEvents);
        log.manager().poll();
        EXPECT_EQ(sdlQueuedEvents(), 0u);
        deliverOnAnotherThread(log.manager());

        ASSERT_EQ(log.lines().size(), 600u);
        for (int32_t i = 0; i < 600; i++)
            EXPECT_EQ(log.lines()[size_t(i)], "mouseMove " + std::to_string(i) + " 0 1 0");
    }

    TEST_F(DeviceEvents, aCloseRequestBehindAFullRingIsReportedWithTheNextDeliveryAndTheRestStaysInOrder)
    {
        DeviceLog log;
        for (int32_t i = 0; i < 600; i++)
            pushMouseMotion(i, 0, 1, 0);
        pushQuit();
        pushMouseMotion(600, 0, 1, 0);

        log.manager().poll();
        // Of the 602 events, the poll takes 499 motions and the close request from behind them,
        // leaving 101 motions plus the last one: 602 − 500 = 102.
        EXPECT_EQ(sdlQueuedEvents(), 102u) << "the close request is taken, the rest waits";
        EXPECT_TRUE(deliverOnAnotherThread(log.manager()));
        log.manager().poll();
        EXPECT_FALSE(deliverOnAnotherThread(log.manager())) << "reported once";

        // The last two polls delivered every motion, including the one pushed after the close
        // request, in push order.
        ASSERT_EQ(log.lines().size(), 601u);
        for (int32_t i = 0; i <= 600; i++)
            EXPECT_EQ(log.lines()[size_t(i)], "mouseMove " + std::to_string(i) + " 0 1 0");
    }

    TEST_F(DeviceEvents, twoCloseRequestsBehindAFullRingEndTheProcess)
    {
        // The threadsafe style runs the death-test body in a freshly started copy of the test
        // binary rather than a plain fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // false lets the first close request's own poll fill the ring, while true fills it first
        // with a poll whose events are never delivered. The abort after the last poll fails the
        // test unless that poll already ended the process with status 0.
        for (bool ringFullBefore : {false, true})
        {
            EXPECT_EXIT(
                {
                    DeviceLog log;
                    for (int32_t i = 0; i < 600; i++)
                        pushMouseMotion(i, 0, 1, 0);
                    // A game thread that lags takes nothing meanwhile.
                    if (ringFullBefore)
                        log.manager().poll();
                    pushQuit();
                    log.manager().poll();
                    pushQuit();
                    log.manager().poll();
                    std::abort();
                },
                testing::ExitedWithCode(0), "")
                << (ringFullBefore ? "the ring full before the first request" : "the ring filling in its poll");
        }
    }

    // Here processInput delivers on the polling thread, once per frame.
    TEST_F(DeviceEvents, theToolsDeliverTwoThousandQueuedEventsOnOneThreadOverSeveralFrames)
    {
        DeviceLog log;
        std::vector<std::string> expected;
        for (int32_t i = 0; i < 2000; i++)
        {
            // x is the event's index and y cycles through 0 to 6.
            std::string at = std::to_string(i) + " " + std::to_string(i % 7);
            switch (i % 4)
            {
                case 0:
                    // Cycles through the 26 letter keys, one step every four events.
                    pushKeyDown(SDLK_a + (i / 4) % 26);
                    expected.push_back("keyPress " + std::to_string(SDLK_a + (i / 4) % 26));
                    break;
                case 1:
                    pushMouseMotion(i, i % 7, -1, 1);
                    expected.push_back("mouseMove " + at + " -1 1");
                    break;
                case 2:
                    pushMouseButtonDown(SDL_BUTTON_LEFT, i, i % 7, 1);
                    expected.push_back("mouseClick " + at + " 400");
                    break;
                case 3:
                    pushMouseButtonUp(SDL_BUTTON_LEFT, i, i % 7);
                    expected.push_back("mouseRelease " + at + " 400");
                    break;
            }
        }

        int frames = 0;
        // The 50-frame bound ends the loop if delivery stalls, and the frame check below then
        // fails.
        while (log.lines().size() < expected.size() && frames < 50)
        {
            log.manager().poll();
            log.manager().processInput();
            frames++;
        }
        // 4 frames of 499 events carry 1996, so the last 4 events need a fifth frame.
        EXPECT_EQ(frames, 5) << "499 events a frame";
        EXPECT_EQ(log.lines(), expected);
    }

    TEST_F(DeviceEvents, emptyCallbacksDoNothing)
    {
        // All seven callbacks are null, so delivery must skip every kind of event without calling
        // one.
        Input::InputManager manager(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        pushKeyDown(SDLK_a);
        pushKeyUp(SDLK_a);
        pushMouseButtonDown(SDL_BUTTON_LEFT, 1, 1, 1);
        pushMouseButtonUp(SDL_BUTTON_LEFT, 1, 1);
        pushMouseMotion(1, 1, 1, 1);
        pushMouseWheel(0, 1);
        pushText("x");
        manager.poll();
        EXPECT_NO_THROW(manager.processInput());
    }

    TEST_F(DeviceEvents, eventsStillQueuedAreReleasedWithTheManager)
    {
        // Texts longer than a string keeps inside itself: LeakSanitizer would report one left behind.
        {
            DeviceLog log;
            for (int i = 0; i < 5; i++)
                pushText("a text that needs the heap " + std::to_string(i));
            log.manager().poll();
        }
        // Once the manager is destroyed, get() returns null again.
        EXPECT_EQ(Input::InputManager::get(), nullptr);
    }

    TEST_F(DeviceEvents, thereIsOneManagerAtATime)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        {
            DeviceLog first;
            EXPECT_EQ(Input::InputManager::get(), &first.manager());
            // A second manager fails the constructor's assertion while the first exists. After the
            // first's scope ends, a new one can be made.
            EXPECT_DEATH(Input::InputManager(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                         "ASSERTION FAILED: \\(!instance\\)");
        }
        DeviceLog second;
        EXPECT_EQ(Input::InputManager::get(), &second.manager());
    }

    TEST_F(DeviceEvents, theSecondCloseRequestEndsTheProcessAtOnceWithStatus0AndItsOutputFlushed)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The second close request must end the process with status 0 and flush both buffered
        // streams. The dup2 sends standard output into standard error, where the death test
        // matches the text. The abort at the end fails the test if the process carries on.
        for (bool firstDelivered : {false, true})
        {
            EXPECT_EXIT(
                {
                    DeviceLog log;
                    // Both streams buffered, standard output into the captured standard error.
                    ::dup2(STDERR_FILENO, STDOUT_FILENO);
                    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
                    std::setvbuf(stderr, nullptr, _IOFBF, 4096);
                    std::fputs("[from standard output]", stdout);
                    std::fputs("[from standard error]", stderr);
                    pushQuit();
                    if (firstDelivered)
                    {
                        log.manager().poll();
                        // The first request must be reported, or the child aborts and fails on its
                        // exit status.
                        if (!deliverOnAnotherThread(log.manager()))
                            std::abort();
                    }
                    pushQuit();
                    log.manager().poll();
                    std::abort();
                },
                testing::ExitedWithCode(0),
                AllOf(HasSubstr("[from standard output]"), HasSubstr("[from standard error]")))
                << (firstDelivered ? "after the first was delivered" : "before the consumer ran");
        }
    }
}
