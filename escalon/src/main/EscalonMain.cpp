#include <signal.h>

#include <string>
#include <vector>

#include "src/Escalon.h"

namespace {

void OnTerminate(int)
{
    Escalon::RequestQuit();
}

} // namespace

int main(int argc, char** argv)
{
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    return Escalon::Main(Escalon::JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
}
