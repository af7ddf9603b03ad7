// Writes a transaction in the traditional encoding: Type-1 first, the other records in list
// order. The writer computes every LEN (the fixed point described below) and rebuilds CNT
// (1.003) from the record list, so callers never write either. Fields are written in the
// order the record holds them; the station's builders (an2k_build.h) keep them ascending.
#pragma once

#include <cstdint>
#include <vector>

#include "interchange/an2k_transaction.h"
#include "interchange/result.h"

namespace interchange {

// LEN of a tagged record whose bytes without the LEN digits number `rest`: LEN counts its own
// digits, so it is rest + digits(rest), corrected once when that sum gains a digit (a record
// is never exactly 100 or 1000 bytes long: 98 other bytes give 101).
long tagged_record_length(long rest);

// The CNT field of a transaction: "1 US n" then "type US IDC" per record after Type-1, the IDC
// as each record writes it (field 2, or the binary IDC byte as two digits).
An2kField content_field(const An2kTransaction& transaction);

// Encodes the transaction into out (replaced). Fails with kBadArgument, naming the record and
// field, when the first record is not Type-1 or a second one appears, a text item holds a
// separator byte (or, in Type-1, a byte above 0x7F), a data field is not the last one, a field
// number is outside 2..999 (LEN is never stored), a record type is outside 1..99, or a binary
// record is shorter than its LEN and IDC or longer than 2^32 - 1 bytes. out is empty after a
// failure.
Result write_transaction(const An2kTransaction& transaction, std::vector<std::uint8_t>& out);

// One record as it stands (Type-1's CNT as stored, not recomputed), appended to out; the
// record_index only names the record in a failure message.
Result append_record(std::size_t record_index, const An2kRecord& record,
                     std::vector<std::uint8_t>& out);

}  // namespace interchange
