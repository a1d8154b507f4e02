// kyr: encodes pictures and clips into .kyr streams, decodes them back and describes them.
#include "commands.h"
#include "library_messages.h"
#include "options.h"

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace kyr_tool;
    install_library_messages();
    try {
        // Parsing happens inside the try block, so a bad command line reaches the UsageError
        // handler.
        const Options options = parse_options(argc, argv);
        switch (options.command) {
        case Command::Help:
            std::fputs(usage_text(), stdout);
            break;
        case Command::Encode:
            run_encode(options);
            break;
        case Command::Decode:
            run_decode(options);
            break;
        case Command::Info:
            run_info(options);
            break;
        }
        return 0;
    } catch (const UsageError &error) {
        // UsageError derives from ToolError, so this handler must stay ahead of the next one; in
        // the other order usage mistakes would exit with 1.
        std::fprintf(stderr, "kyr: %s\nTry 'kyr --help' for more information.\n", error.what());
        return 2;
    } catch (const ToolError &error) {
        std::fprintf(stderr, "kyr: %s\n", error.what());
        return 1;
    } catch (const std::exception &error) {
        // Takes standard library exceptions, such as std::bad_alloc from a large picture buffer.
        std::fprintf(stderr, "kyr: %s\n", error.what());
        return 1;
    }
}
