#pragma once
// Where the subsystems meet the main window.
#include <memory>

class TFrm_Main;
struct StoredJobs;

// Creates each subsystem's core and view with the window's widgets, connects them with each other
// and with the window, and hands them to the window (TFrm_Main::Parts). One line per subsystem,
// in the order lists, jobs, player, then the desktop around them (media controls, notifications).
void WireSubsystems(TFrm_Main& f);

// The dialogs made right after the window's creation, in this order: the delete dialog Frm_del,
// then the wait window Frm_Wait. Needs the subsystems wired.
void CreateDialogs(TFrm_Main& f);

// The permanent windows in their order: the main window (built, wired, FormCreate run), then the
// dialogs.
std::unique_ptr<TFrm_Main> CreatePermanentWindows();

// Brings the jobs kept at the last end back into the job list and says in the status bar how many
// came back and whether some could not.
void RestoreKeptJobs(TFrm_Main& f, const StoredJobs& kept);
