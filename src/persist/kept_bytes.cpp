// Copies of the kept parts of a file, in bounded memory whatever its size.
#include "persist/kept_bytes.h"

#include <memory>

#include "platform/files.h"

namespace {

constexpr int64_t chunkBytes = 64 * 1024;

// Passes the bytes begin to end of `in` to `take`, a chunk at a time.
template <typename Take>
bool copySpan(File& in, ByteSpan span, Take&& take) {
    // A backwards span, such as {0, -1} from a negative prefix, is refused before anything is
    // passed on; an empty one skips the loop and succeeds.
    if (span.end < span.begin || !in.seek(span.begin)) return false;
    std::string chunk;
    for (int64_t at = span.begin; at < span.end;) {
        // A span of 150000 bytes goes out as chunks of 65536, 65536 and 18928.
        const int64_t n = span.end - at < chunkBytes ? span.end - at : chunkBytes;
        chunk.clear();
        for (int64_t k = 0; k < n; ++k) {
            int c = in.getByte();
            // The bytes ran out inside the span. The chunk under way is dropped, but earlier ones
            // have already gone to `take`, so the caller must discard its output.
            if (c < 0) return false;
            chunk.push_back(static_cast<char>(c));
        }
        if (!take(chunk)) return false;
        at += n;
    }
    return true;
}

// A row's new number in place of its old one: the digits before its first comma.
std::string renumbered(const std::string& row, int64_t number) {
    // With number 100, "99,a" becomes "100,a"; a row without a comma, "a", also becomes "100,a",
    // with nothing cut from it.
    std::size_t comma = row.find(',');
    return std::to_string(number) + (comma == std::string::npos ? std::string(",") + row : row.substr(comma));
}

// Lets `write` fill `to`, which counts as written only when the commit and the close succeed too.
// Any failure, even `from` not opening, deletes `to`, so it must not name a file worth keeping.
template <typename Write>
bool writeKept(const std::string& from, const std::string& to, Write&& write) {
    std::unique_ptr<File> in = File::open(from, "rb");
    std::unique_ptr<File> out = in == nullptr ? nullptr : File::open(to, "wb");
    bool written = out != nullptr && write(*in, *out) && out->commit();
    if (out != nullptr && !out->close()) written = false;
    if (!written) deleteFile(to);
    return written;
}

}  // namespace

void addSpan(std::vector<ByteSpan>& spans, ByteSpan span) {
    if (span.end <= span.begin) return;
    // Only the last span is compared: {0, 10} followed by {10, 25} becomes {0, 25}, while {30, 40}
    // then starts a new one.
    if (!spans.empty() && spans.back().end == span.begin) spans.back().end = span.end;
    else spans.push_back(span);
}

bool writeKeptBytes(const std::string& from, const std::string& to, int64_t prefix, const std::vector<ByteSpan>& spans) {
    return writeKept(from, to, [&](File& in, File& out) {
        auto take = [&out](const std::string& chunk) { return out.write(chunk); };
        if (!copySpan(in, {0, prefix}, take)) return false;
        for (const ByteSpan& span : spans)
            if (!copySpan(in, span, take)) return false;
        return true;
    });
}

bool writeKeptRows(const std::string& from, const std::string& to, int64_t prefix, const std::vector<ByteSpan>& spans,
                   int64_t firstNumber, int64_t& rows, int64_t& bytes) {
    // Both are set before any copying, so after a failure they hold partial counts and mean
    // nothing.
    rows = 0;
    bytes = prefix;
    return writeKept(from, to, [&](File& in, File& out) {
        if (!copySpan(in, {0, prefix}, [&out](const std::string& chunk) { return out.write(chunk); })) return false;
        // Kept outside `take` because a chunk may end inside a row; the next chunk goes on filling
        // it.
        std::string row;
        auto take = [&](const std::string& chunk) {
            for (char c : chunk) {
                row.push_back(c);
                if (c != '\n') continue;
                const std::string numbered = renumbered(row, firstNumber + rows);
                if (!out.write(numbered)) return false;
                bytes += static_cast<int64_t>(numbered.size());
                ++rows;
                row.clear();
            }
            return true;
        };
        for (const ByteSpan& span : spans)
            if (!copySpan(in, span, take)) return false;
        // Spans hold whole rows only.
        return row.empty();
    });
}

KeptShape keptShape(const std::string& path, int64_t length) {
    std::unique_ptr<File> file = File::open(path, "rb");
    if (file == nullptr) return KeptShape::missing;
    const int64_t size = file->length();
    if (size < length) return KeptShape::shorter;
    // Must come before the seek, which would otherwise go to offset -1.
    if (length == 0) return KeptShape::whole;
    return file->seek(length - 1) && file->getByte() == '\n' ? KeptShape::whole : KeptShape::midLine;
}

bool cutBackTo(const std::string& path, int64_t length) {
    std::unique_ptr<File> file = File::open(path, "rb");
    if (file == nullptr || file->length() <= length) return true;
    // Closes the file before it is copied and replaced: Windows does not normally let a rename
    // replace an open file.
    file.reset();
    const std::string temp = path + ".tmp";
    if (!writeKeptBytes(path, temp, length, {})) return false;
    if (renameFile(temp, path)) return true;
    deleteFile(temp);
    return false;
}
