// A transaction as text, one line per record header and per field, tab-separated:
//     record  3  Type-14  303 bytes
//     14.003  IMP  0
//     14.022  NQM  2 US 2
//     14.999  DATA  <120 bytes>
// Subfields are joined by " RS " and items by " US " (the separators' names), text bytes
// outside printable ASCII are shown as \xNN, data fields by their size (and "WSQ" when they
// start with the WSQ marker). Type-4 records list their binary fields under 4.001..4.009.
#pragma once

#include <string>

#include "interchange/an2k_transaction.h"

namespace interchange {

std::string dump_transaction(const An2kTransaction& transaction);

// The mnemonic of a field ("LEN", "NQM", ...); empty for fields this station does not know.
const char* field_mnemonic(int record_type, int field);

}  // namespace interchange
