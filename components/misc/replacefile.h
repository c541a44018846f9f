#pragma once

#include <string>

namespace Misc
{
    enum class ReplaceResult
    {
        replaced,
        /// Nothing changed: no temporary file could be made beside the target
        /// (its directory is not writable, say).
        noTemporaryFile,
        /// Nothing changed: the target is read-only, or a write, sync or the
        /// rename failed.
        failed,
    };

    /// Replaces `target` whole with `text`: a temporary file beside it is
    /// written and synced, then renamed over it, so that a reader (or a
    /// crash) sees either the old or the new contents, never a part. All or
    /// nothing: whatever the result, a target that was not replaced holds
    /// what it held. A link stays a link: its target is replaced. When not
    /// replaced, `reason` (if given) says why in a few words. Any thread;
    /// one writer per target at a time.
    ReplaceResult replaceFile(const std::string& target, const std::string& text, std::string* reason = nullptr);

    /// Writes the whole text to the descriptor, going on after interruptions;
    /// false when a write fails or writes nothing.
    bool writeAll(int fd, const std::string& text);
}
