// The user's Accounting settings for each queue, kept between runs: what the pane writes into
// the ticket (the nine accounting keys, both default codes among them). The agent starts every
// job of a queue from them; `pde-host --settings QUEUE` edits them with the same pane.
//
// Where they live: $XDG_CONFIG_HOME/pde-host/queues/ (~/.config when unset), one XML property
// list per queue, mode 0600 in a folder of mode 0700, replaced atomically. The two default
// codes are secrets: they go into the Secret Service (libsecret) when a keyring answers on the
// session bus, and into the 0600 file otherwise; never into a message.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

#include <string>

namespace host {

// A queue's settings file name, made from the queue's label (a queue name of the default
// server, or a printer URI): letters, digits, '-', '_' and '.' stay, any other byte becomes
// %XX, so that no label can name a path outside the folder.
std::string QueueSettingsFileName(const std::string& queueLabel);

// The folder of the settings files ("" with a reason when neither XDG_CONFIG_HOME nor HOME
// gives one).
std::string QueueSettingsFolder(std::string& error);

// Copies the queue's saved settings into the ticket (nothing when none are saved). False with a
// reason (naming the file, never a code) when the file cannot be read or is not a settings file;
// the ticket is then unchanged.
bool LoadQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error);

// Saves the ticket's accounting keys as the queue's settings. False with a reason when they
// cannot be written; the old settings then stay whole.
bool SaveQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error);

}  // namespace host
