// The file helper on a file past 2 GiB, where a 32-bit count or offset would
// go wrong, checked against the system's md5sum. Sparse, so it costs no disk.

#include <components/misc/md5.h>

#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    TEST(Md5LargeFile, fileHelperAgreesWithMd5sumPastTwoGibibytes)
    {
        const char* md5sum = "/usr/bin/md5sum";
        if (::access(md5sum, X_OK) != 0)
            GTEST_SKIP() << "no md5sum here";

        Fixtures::TempDir dir;
        std::string file = dir.file("sparse.bin");
        {
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            // Data at the start, just past 2^31 and at the end, holes between.
            const off_t places[] = {0, (off_t(1) << 31) + 5, (off_t(1) << 31) + (off_t(1) << 24) + 3};
            for (off_t at : places)
                ASSERT_EQ(::pwrite(fd, "some bytes, not zero", 20, at), 20);
            ::close(fd);
        }

        auto digest = Misc::md5File(file);
        ASSERT_TRUE(digest);
        Fixtures::ProcessResult reference = Fixtures::runProcess(md5sum, {"md5sum", file}, dir.path());
        ASSERT_EQ(reference.exitStatus, 0) << reference.err;
        EXPECT_EQ(Misc::md5ToHex(*digest), reference.out.substr(0, 32));
    }
}
