/*
 * Builds the main window, gives it one MainParts, and wires the lists, jobs, player and desktop
 * against those shared parts in that order. It then runs FormCreate and makes the dialogs that use
 * the wired downloads and chart view.
 */
#include "app/Wiring.h"

#include "app/MainParts.h"
#include "app/TFrm_Main.h"
#include "lists/TFrm_Wait.h"

void WireLists(TFrm_Main& f, MainParts& p);
void WireJobs(TFrm_Main& f, MainParts& p);
void WirePlayer(TFrm_Main& f, MainParts& p);
void WireDesktop(TFrm_Main& f, MainParts& p);

void WireSubsystems(TFrm_Main& f) {
    MainParts& p = f.AdoptParts(std::make_unique<MainParts>());
    WireLists(f, p);
    WireJobs(f, p);
    WirePlayer(f, p);
    WireDesktop(f, p);
}

void CreateDialogs(TFrm_Main& f) {
    MainParts& p = *f.Parts();
    p.deleteDialog = std::make_unique<TFrm_del>(&f);
    p.downloads->SetDeleteDialog(p.deleteDialog.get());
    p.chartView->Frm_Wait = new TFrm_Wait(&f);
}

std::unique_ptr<TFrm_Main> CreatePermanentWindows() {
    auto f = std::make_unique<TFrm_Main>();
    WireSubsystems(*f);
    // FormCreate runs between wiring and CreateDialogs, which dereferences the downloads and
    // chartView that the wiring put into Parts().
    f->FormCreate();
    CreateDialogs(*f);
    return f;
}
