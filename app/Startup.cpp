#include "app/Startup.h"

TStartup::TStartup(const std::vector<TModuleInit>& modules) {
    try {
        for (const TModuleInit& m : modules) {
            if (m.Initialize) m.Initialize();
            done_.push_back(m);
        }
    } catch (...) {
        FinalizeAll();  // finalise what was initialised, then report
        throw;
    }
}

TStartup::~TStartup() { FinalizeAll(); }

void TStartup::FinalizeAll() noexcept {
    while (!done_.empty()) {
        const TModuleInit m = done_.back();
        done_.pop_back();
        if (m.Finalize) m.Finalize();
    }
}
