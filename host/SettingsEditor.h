// `pde-host --settings QUEUE`: the editor of the settings the agent uses for a queue. The queue's
// printer (its PPD from CUPS, as --printer fetches it) and its saved settings go into the
// dialog's session; the dialog comes up in its settings flavour (PrintDialog.h), and Save keeps
// the ticket's accounting keys as the queue's settings (QueueSettings.h), then says
// "settings saved: QUEUE". Cancel keeps nothing.
#pragma once

#include "DialogSetup.h"
#include "Options.h"
#include "PrintDialog.h"

#include <functional>
#include <string>

namespace host {

// Runs a dialog to its end through the front end the command line chose (window, script of the
// descriptor, standard input) and gives the exit status.
using DialogFrontEnd = std::function<int(PrintDialog& dialog, int scriptFd)>;

// Makes config the settings flavour for the queue: its title names the queue, and Save keeps the
// ticket with SaveQueueSettings and writes "settings saved: QUEUE" into the transcript.
void ConfigureSettingsDialog(DialogConfig& config, const std::string& queue, Transcript& transcript);

// The whole editor run; the exit status as the dialog's (0 saved, 5 cancelled, 1 not saved,
// 2 a bad queue or unreadable settings, 3 the extension not loaded).
int RunSettingsEditor(const HostOptions& options, const HostFiles& files, const DialogFrontEnd& frontEnd);

}  // namespace host
