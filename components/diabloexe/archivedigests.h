#pragma once

// The digests of the data archives a build of the game program plays. Each
// program defines them in a source of its own, made by the build.

#include <components/misc/md5.h>

#include <vector>

/// At most two; none when the build was configured without any.
std::vector<Misc::Md5Digest> acceptedArchiveDigests();
