#include "app/Wiring.h"

#include "app/TFrm_Main.h"

void WireLists(TFrm_Main& f);
void WireJobs(TFrm_Main& f);
void WirePlayer(TFrm_Main& f);

void WireSubsystems(TFrm_Main& f) {
    WireLists(f);
    WireJobs(f);
    WirePlayer(f);
}

std::unique_ptr<TFrm_Main> CreatePermanentWindows() {
    auto f = std::make_unique<TFrm_Main>();
    WireSubsystems(*f);
    f->FormCreate();
    if (f->createDeleteDialog)
        f->createDeleteDialog();
    if (f->createWaitWindow)
        f->createWaitWindow();
    return f;
}
