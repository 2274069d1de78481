// The tail of the error file. Only the last lines are held, whatever the
// file's length, so a game that floods its standard error costs no memory.
#include "setup/error_file.h"

#include <array>
#include <string>

#include "platform/console.h"
#include "platform/files.h"

namespace {

constexpr long tailLines = 10;
constexpr std::size_t lineChars = 79;

bool isEmptyLine(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The last lines that are followed by one that is not empty.
class Tail {
public:
    void finishLine(const std::string& line) {
        if (isEmptyLine(line)) {
            if (emptyAfter_ < tailLines) ++emptyAfter_;
            return;
        }
        for (; emptyAfter_ > 0; --emptyAfter_) push("");
        push(line);
    }
    void print() const {
        for (long line = count_ > tailLines ? count_ - tailLines : 0; line < count_; ++line)
            screenPrint("%s\n", lines_[line % tailLines].c_str());
    }

private:
    void push(const std::string& line) { lines_[count_++ % tailLines] = line; }
    std::array<std::string, tailLines> lines_;
    long count_ = 0;       // lines kept so far
    long emptyAfter_ = 0;  // empty lines since the last one kept, up to tailLines
};

// Text from an outside program goes to the terminal: no byte of it may move
// the cursor or start an escape sequence.
char shown(int c) { return (c < 0x20 && c != '\t') || c == 0x7f ? '?' : static_cast<char>(c); }

}  // namespace

void showErrorTail(std::string_view path) {
    std::unique_ptr<File> file = File::open(path, "rt");
    if (file == nullptr) return;
    Tail tail;
    std::string line;
    for (int c = file->getByte(); c >= 0; c = file->getByte()) {
        if (c == '\n') {
            tail.finishLine(line);
            line.clear();
        } else if (line.size() < lineChars) {
            line.push_back(shown(c));
        }
    }
    tail.finishLine(line);
    tail.print();
}
