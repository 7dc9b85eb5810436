/*
 * Turns the argument list into one Options value, or throws UsageError with a message fit to
 * print. parseCommandLine walks the list once through Arguments: options are stored as they come
 * and everything else is collected as words, so options may stand before, between or after the
 * words. The words are judged only after the walk, because the command decides how many are needed
 * and which options fit it. usageText shares nothing with the parsing, so a changed option has to
 * be changed in both.
 */
#include "commandline.h"

namespace orxtranslate {

namespace {

// A cursor over the arguments that only moves forward. It keeps a reference, so the vector must
// outlive it and stay unchanged meanwhile.
class Arguments {
public:
    explicit Arguments(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    bool done() const { return next_ >= arguments_.size(); }
    // Does not check for the end: call it only while done() is false.
    const std::string& take() { return arguments_[next_++]; }
    // Takes the next argument whatever it looks like: "--keyword --schema" makes "--schema" the
    // keyword.
    const std::string& value(const std::string& option)
    {
        if (done())
            throw UsageError{"option " + option + " needs a value"};
        return take();
    }

private:
    const std::vector<std::string>& arguments_;
    size_t next_ = 0;
};

std::pair<std::string, std::string> directive(const std::string& text)
{
    // Only the first '=' splits, so "A=B=C" gives the key "A" and the value "B=C". "A=" passes
    // with an empty value, while "=B" is refused for its empty key.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError{"--directive wants KEY=VALUE, not '" + text + "'"};
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// The match is exact, so "Read" is an unknown command.
Command commandOf(const std::string& word)
{
    if (word == "read")
        return Command::Read;
    if (word == "write")
        return Command::Write;
    if (word == "copy")
        return Command::Copy;
    throw UsageError{"unknown command '" + word + "' (read, write or copy)"};
}

}  // namespace

Options parseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> words;
    // -i and -o fill the same featureFile, so these flags are what tells the checks after the loop
    // which of them was given.
    bool sawInput = false;
    bool sawOutput = false;
    Arguments args(arguments);
    while (!args.done()) {
        const std::string& arg = args.take();
        // Help ends the parse at once: later arguments are not looked at, but a mistake before it
        // has already thrown.
        if (arg == "--help" || arg == "-h") {
            options.command = Command::Help;
            return options;
        }
        if (arg == "--keyword")
            options.keyword = args.value(arg);
        else if (arg == "--directive")
            options.directives.push_back(directive(args.value(arg)));
        else if (arg == "--mapping-file")
            options.mappingFile = args.value(arg);
        else if (arg == "--plugin")
            options.plugin = args.value(arg);
        else if (arg == "--schema")
            options.schema = true;
        else if (arg == "-o") {
            options.featureFile = args.value(arg);
            sawOutput = true;
        } else if (arg == "-i") {
            options.featureFile = args.value(arg);
            sawInput = true;
        } else if (arg.size() > 1 && arg[0] == '-')
            throw UsageError{"unknown option '" + arg + "'"};
        else
            words.push_back(arg);
    }
    if (words.empty())
        throw UsageError{"no command given"};
    options.command = commandOf(words[0]);
    // The command word counts as well: 1 + 2 words for read and write, 1 + 4 for copy.
    const size_t wanted = options.command == Command::Copy ? 5 : 3;
    if (words.size() != wanted)
        throw UsageError{
            "'" + words[0] + "' takes " +
            (options.command == Command::Copy ? "FORMAT DATASET FORMAT DATASET" : "FORMAT DATASET")};
    // Read returns from its own branch, so the --schema check after it meets only write and copy.
    if (options.command == Command::Read) {
        options.source = {words[1], words[2]};
        if (sawInput)
            throw UsageError{"'read' writes features (-o FILE); -i belongs to 'write'"};
        return options;
    }
    if (options.schema)
        throw UsageError{"--schema belongs to 'read'"};
    if (options.command == Command::Write) {
        options.target = {words[1], words[2]};
        if (sawOutput)
            throw UsageError{"'write' reads features (-i FILE); -o belongs to 'read'"};
    } else {
        options.source = {words[1], words[2]};
        options.target = {words[3], words[4]};
        if (sawInput || sawOutput)
            throw UsageError{"'copy' takes no feature file"};
    }
    return options;
}

std::string usageText()
{
    return "Usage:\n"
           "  orx-translate [options] read  FORMAT DATASET [-o FILE]\n"
           "  orx-translate [options] write FORMAT DATASET [-i FILE]\n"
           "  orx-translate [options] copy  FORMAT DATASET FORMAT DATASET\n"
           "\n"
           "Reads a geodatabase into a feature file (one JSON feature per line), writes a\n"
           "feature file into a geodatabase, or copies one geodatabase into another, through\n"
           "the geodatabase plug-in. FORMAT is a format type name such as GEODATABASE_FILE,\n"
           "GEODATABASE_SDE, ESRI_MOBILE_GEODATABASE or ESRI_KNOWLEDGE_GRAPH.\n"
           "\n"
           "Options:\n"
           "  --keyword KEYWORD       reader or writer keyword, the prefix of directive\n"
           "                          names (default: the format type name)\n"
           "  --directive KEY=VALUE   a directive line 'KEY VALUE' (repeatable; later lines\n"
           "                          override the mapping file), e.g.\n"
           "                          --directive GEODATABASE_FILE_WHERE=\"NAME='x'\"\n"
           "  --mapping-file FILE     directives and definition lines from FILE\n"
           "  -o FILE                 features read go to FILE (default: standard output)\n"
           "  --schema                read: a schema line for each feature type before the\n"
           "                          features; write takes the types' definitions from them\n"
           "  -i FILE                 features to write come from FILE (default: standard input)\n"
           "  --plugin PATH           the plug-in library (default: the build's libgeodb2.so)\n"
           "  --help                  this text\n"
           "\n"
           "Log messages go to standard error; on long runs a progress line is written there\n"
           "every few seconds. The exit status is 0 on success, 1 when the translation\n"
           "failed and 2 for a command line that does not read.\n";
}

}  // namespace orxtranslate
