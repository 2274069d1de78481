/*
 * Turns the text of a tournament's .par file into a grid of parameter names and their values, or
 * into the words of the first fault. loadParametersFile reads the file and hands its text to
 * readParameters, which cuts it into lines and feeds them in order to one ParametersReader. The
 * reader splits each line into words, checks them and appends a parameter to the grid it shares
 * with its caller; at the end it is asked whether there was any parameter. After a fault the grid
 * is left empty, and loadParametersFile shows the words and ends the program.
 */
#include "persist/parameters_file.h"

#include <memory>
#include <set>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

bool nameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isName(std::string_view word) {
    if (word.empty() || word.size() > static_cast<std::size_t>(parameterNameChars)) return false;
    for (char c : word)
        if (!nameCharacter(c)) return false;
    return true;
}

// The words of one line, split at blanks, tabs and a carriage return.
std::vector<std::string_view> lineWords(std::string_view line) {
    // Views into `line`, valid only as long as its text. A carriage return counts as a blank, so
    // "N 1 2" gives N, 1 and 2 whether the line ended in CR LF or in LF.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Holds what must be known across lines: where earlier parameters stood and the number of cells so
// far. No line may follow a fault, since the grid may then already hold the refused parameter.
class ParametersReader {
public:
    ParametersReader(std::string_view name, ParameterGrid& grid, bool poolOnly) : name_(name), grid_(grid), poolOnly_(poolOnly) {}

    // "" or the first fault's words.
    std::string readLine(int number, std::string_view line) {
        std::vector<std::string_view> words = lineWords(line);
        if (words.empty()) return "";  // a blank line between the parameters
        std::string where = std::string(name_) + ", riga " + std::to_string(number) + ": ";
        const std::string parameter(words[0]);
        if (!isName(words[0]))
            return where + "il nome " + parameter + " non e' una parola di lettere, cifre e _ di al piu' 20 caratteri";
        // lines_ gets one entry for each name added to the grid, so the same index serves both.
        for (std::size_t p = 0; p < grid_.names.size(); ++p)
            if (grid_.names[p] == parameter)
                return where + "il parametro " + parameter + " e' gia' alla riga " + std::to_string(lines_[p]);
        if (grid_.names.size() == static_cast<std::size_t>(maxParameters)) return where + "piu' di 4 parametri";
        if (words.size() == 1) return where + "il parametro " + parameter + " non ha nessun valore";
        std::vector<std::string> values;
        // New for each line, so two parameters may share a value.
        std::set<std::string_view> seen;
        for (std::size_t w = 1; w < words.size(); ++w) {
            std::string fault = valueFault(words[w], seen);
            if (!fault.empty()) return where + fault;
            values.emplace_back(words[w]);
        }
        grid_.names.push_back(parameter);
        grid_.values.push_back(std::move(values));
        lines_.push_back(number);
        // Lines of 3 and 4 values make 12 cells. The limit is tested after each parameter, so the
        // product before a multiplication is never above maxGridCells.
        cells_ *= static_cast<int64_t>(words.size() - 1);
        if (cells_ > maxGridCells)
            return where + "la griglia ha " + std::to_string(cells_) + " celle, al massimo " + std::to_string(maxGridCells);
        // The pool's standings have a row for at most 40 values.
        if (poolOnly_ && cells_ > maxPoolDrawCells)
            return where + "la griglia ha " + std::to_string(cells_) + " celle: -s=pool ne gioca al massimo " +
                   std::to_string(maxPoolDrawCells) + ", per una griglia piu' grande serve -s=bayes";
        return "";
    }

    std::string end() const {
        if (grid_.names.empty()) return std::string(name_) + " non contiene nessun parametro";
        return "";
    }

private:
    static std::string valueFault(std::string_view value, std::set<std::string_view>& seen) {
        const std::string text(value);
        if (value.size() > static_cast<std::size_t>(parameterValueChars))
            return "il valore " + text + " ha piu' di 20 caratteri";
        if (value.find('\0') != std::string_view::npos) return "un valore contiene un carattere nullo";
        // The preprocessor's line would end at a Ctrl-Z; the byte is not
        // echoed on the screen.
        if (value.find('\x1a') != std::string_view::npos) return "un valore contiene un Ctrl-Z";
        // A comma joins a cell's values; a double quote would split the
        // preprocessor's line, the others reach it as redirections or paths.
        if (value.find_first_of(",\"<>|\\") != std::string_view::npos)
            return "il valore " + text + " contiene un carattere non ammesso (, \" < > | \\)";
        // Reached only by a value that passed the other tests; insert reports false for one
        // already in the line.
        if (!seen.insert(value).second) return "il valore " + text + " compare due volte";
        return "";
    }

    // A view, so the name passed in must outlive the reader.
    std::string_view name_;
    ParameterGrid& grid_;
    bool poolOnly_;
    std::vector<int> lines_;  // per parameter, its line
    int64_t cells_ = 1;
};

}  // namespace

std::string readParameters(std::string_view name, std::string_view text, ParameterGrid& grid, bool poolOnly) {
    grid = ParameterGrid{};
    ParametersReader reader(name, grid, poolOnly);
    int number = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // Without a line feed `end` is npos and substr takes all that is left, so an unfinished
        // last line is read like the others.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank lines are counted too, so the number told is the line's place in the file, from 1.
        std::string fault = reader.readLine(++number, line);
        if (!fault.empty()) {
            grid = ParameterGrid{};
            return fault;
        }
    }
    std::string fault = reader.end();
    if (!fault.empty()) grid = ParameterGrid{};
    return fault;
}

namespace {

std::string parametersFileName() { return std::string(state.tournamentName.view()) + ".par"; }

}  // namespace

// Something other than a regular file counts as present too, so that loadParametersFile refuses it
// instead of the tournament going on as if there were none.
bool parametersFilePresent() { return fileKind(parametersFileName()) != FileKind::missing; }

void loadParametersFile(bool poolOnly) {
    const std::string name = parametersFileName();
    if (fileKind(name) == FileKind::other) refuseNotRegular(name.c_str());
    std::unique_ptr<File> in = File::open(name, "rb");
    if (in == nullptr) {
        screenPrint("\nErrore: non riesco a leggere il file di parametri %s\n", name.c_str());
        endProgram(255);
    }
    std::string text;
    in->readRest(text);
    std::string fault = readParameters(name, text, state.parameterGrid, poolOnly);
    if (!fault.empty()) {
        screenPrint("\nErrore: %s\n", fault.c_str());
        endProgram(255);
    }
}
