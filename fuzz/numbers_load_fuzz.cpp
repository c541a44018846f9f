// Arbitrary bytes as a save file or network payload holding fixed-point
// numbers, vectors, facings and a generator state: every load either gives a
// usable value or throws LoadError, and using what was loaded never faults.

#include <components/fixedpoint/direction.h>
#include <components/fixedpoint/fixedpoint.h>
#include <components/fixedpoint/vec2.h>
#include <components/random/rngmersennetwister.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    void use(FixedPoint value)
    {
        (void)FixedPoint::sin(value);
        (void)FixedPoint::cos_degrees(value);
        (void)FixedPoint::atan2_degrees(value, value);
        (void)value.str();
        if (value >= FixedPoint(0))
            (void)value.sqrt();
        (void)Misc::Direction(value).getDirection8();
    }

    void use(Misc::Direction direction)
    {
        // A loaded facing must be safe to step with: it indexes the offset table.
        auto eight = static_cast<unsigned>(direction.getDirection8());
        auto sixteen = static_cast<unsigned>(direction.getDirection16());
        if (eight > 8 || sixteen > 16)
            __builtin_trap();
        (void)Misc::getNextPosByDir(Vec2<int32_t>(3, 4), direction);
        direction.adjust(FixedPoint(-45));
        (void)Misc::getNextPosByDir(Vec2<int32_t>(3, 4), direction);
        if (!direction.isNone())
            (void)direction.getIsometricDegrees();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the sequence of values to read.
    uint8_t plan = data[0];
    Serial::TextReadStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try
    {
        Serial::Loader loader(stream);
        for (int i = 0; i < 32; i++)
        {
            switch ((plan + i) % 5)
            {
                case 0:
                {
                    FixedPoint value;
                    value.load(loader);
                    use(value);
                    break;
                }
                case 1: use(Misc::Direction(loader)); break;
                case 2:
                {
                    Vec2<int32_t> tile(loader);
                    use(tile.getDirection());
                    (void)Misc::getNextPosByDir(tile, tile.getDirection());
                    break;
                }
                case 3:
                {
                    Vec2<FixedPoint> position(loader);
                    use(position.getDirection());
                    break;
                }
                default:
                {
                    Random::RngMersenneTwister rng(1);
                    rng.load(loader);
                    for (int draw = 0; draw < 700; draw++)
                    {
                        int32_t value = rng.randomInRange(-5, 5);
                        if (value < -5 || value > 5)
                            __builtin_trap();
                    }
                    (void)rng.squaredRand(0, 100);
                    break;
                }
            }
        }
    }
    catch (const Serial::LoadError&)
    {
    }
    return 0;
}
