#pragma once

#include "core/command.h"

namespace norvanta {

// Hands the journal's command bodies to the dispatcher, each serial (in call order, off the GUI
// thread, since each writes and syncs a file):
//   "journal_read"    {account} -> {entries: {key: {value, base}}}
//   "journal_put"     {account, key, value, base} -> null, once the entry is on disk
//   "journal_confirm" {account, key, value} -> whether an entry went (only one holding `value`)
void register_journal_commands(CommandRegistry& registry);

}  // namespace norvanta
