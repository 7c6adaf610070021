#pragma once
// Start-up and shutdown of Lookfar's modules as one explicit object: each
// module is initialised in the listed order before the main flow runs and
// finalised in the reverse order after it, also when a later step fails.
#include <cstddef>
#include <vector>

struct TModuleInit {
    const char* Name;
    void (*Initialize)();
    void (*Finalize)();
};

class TStartup {
public:
    explicit TStartup(const std::vector<TModuleInit>& modules);
    ~TStartup();
    TStartup(const TStartup&) = delete;
    TStartup& operator=(const TStartup&) = delete;

private:
    std::vector<TModuleInit> done_;  // initialised so far, in order
};

// Lookfar's modules in start-up order.
const std::vector<TModuleInit>& LookfarModules();
