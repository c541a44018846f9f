/*
 * Builds a DiabloExe from a fake image held in memory, for tests. The version INI text is written
 * into a temporary directory and loaded into a Settings object, and the image bytes go to the
 * constructor as a span along with those settings. The overloads chain: load builds a FakeExe into
 * its files, and loadImage of those files passes the image and the INI on.
 */
#pragma once

#include <memory>
#include <string>

#include <components/diabloexe/diabloexe.h>
#include <components/settings/settings.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/tempdir.h>

namespace DiabloExeTest
{
    /// Loads the tables of a fake image under its per-version INI file, the
    /// way the path constructor does once the version is known.
    inline std::unique_ptr<DiabloExe::DiabloExe> loadImage(const std::string& image, const Fixtures::IniText& ini)
    {
        Fixtures::TempDir dir;
        std::string iniPath = dir.write("version.ini", ini.str());
        // The default and user paths name files that are never written, so only the version file
        // supplies values.
        Settings::Settings settings(dir.file("unused-default.ini"), dir.file("unused-user.ini"));
        // Throwing makes a broken fixture fail the test loudly instead of producing an object with
        // empty tables.
        if (!settings.loadFromFile(iniPath))
            throw std::runtime_error("the fake version INI file does not load");
        auto bytes = reinterpret_cast<const uint8_t*>(image.data());
        return std::make_unique<DiabloExe::DiabloExe>(std::span<const uint8_t>(bytes, image.size()), settings);
    }

    inline std::unique_ptr<DiabloExe::DiabloExe> loadImage(const Fixtures::FakeExeFiles& files)
    {
        return loadImage(files.image, files.versionIni);
    }

    inline std::unique_ptr<DiabloExe::DiabloExe> load(const Fixtures::FakeExe& exe)
    {
        return loadImage(exe.build());
    }
}
