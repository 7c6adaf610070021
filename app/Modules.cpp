// The order in which Lookfar's modules start: the parser registries first,
// then the change message, then the hidden window's class. They finish in the
// reverse order.
#include "app/Startup.h"
#include "news/XMLNews.h"
#include "sidebar/ConfigurationWin.h"
#include "sidebar/HiddenWindow.h"

const std::vector<TModuleInit>& LookfarModules() {
    static const std::vector<TModuleInit> modules = {
        {"XMLNews", XMLNewsInitialize, XMLNewsFinalize},
        // Sidebar integration: the change message, then the hidden window's class.
        {"Configuration", RegisterSidebarChangeMessage, nullptr},
        {"HiddenWindow", RegisterHiddenWindowClass, UnregisterHiddenWindowClass},
    };
    return modules;
}
