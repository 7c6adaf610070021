#include "app/Startup.h"

namespace {

// Finalises the modules in Done, the last started first, and empties it.
void FinaliseAll(std::vector<TModuleInit>& Done) {
    while (!Done.empty()) {
        const TModuleInit m = Done.back();
        Done.pop_back();
        if (m.Finalize) m.Finalize();
    }
}

}  // namespace

TStartup::TStartup(const std::vector<TModuleInit>& modules) {
    try {
        for (const TModuleInit& m : modules) {
            if (m.Initialize) m.Initialize();
            done_.push_back(m);
        }
    } catch (...) {
        // Not through the destructor: the members are destroyed once more as
        // the exception leaves the constructor.
        FinaliseAll(done_);
        throw;
    }
}

TStartup::~TStartup() { FinaliseAll(done_); }
