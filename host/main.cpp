// nimbo-host: the replacement browser. Reads its command line and runs the command.
#include <iostream>
#include <string>
#include <vector>

#include "HostCommandLine.h"
#include "RunCommand.h"
#include "nimbo/MessageBox.h"

int main(int argc, char** argv) {
    using nimbo::host::HostCommandLine;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    HostCommandLine::Result parsed = HostCommandLine::Parse(arguments);
    if (!parsed.ok) {
        std::cerr << "nimbo-host: " << parsed.error << "\n" << HostCommandLine::Usage();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << HostCommandLine::Usage();
        return 0;
    }
    if (parsed.options.answer) {
        nimbo::SetMessageBoxAnswer(*parsed.options.answer);
    }
    return nimbo::host::RunCommand::Execute(parsed.options, std::cout, std::cerr);
}
