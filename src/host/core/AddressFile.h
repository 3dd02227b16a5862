#pragma once

#include "host/core/HostFiles.h"

namespace brl {

class Connection;

// Applies the host's address file of `reportsDir` ("BRINVAddress", one dealer a line, fields
// separated by "|") to the dealer table, then removes it. Each non-empty line finds the first
// dealer whose QelCode is field 1 exactly; an existing dealer gets QelCode, DMVLicense, Name
// and PhoneFax (field 11, FormatPhoneNumber), a new one also the address (fields 4 to 8) and
// Phone (field 10). Answers the number of lines applied; 0 without a file.
//
// All lines in one transaction. A line that is no dealer record (bytes that are no text, an
// empty field 1, or a field 1 longer than a QelCode, which would be cut and then never found
// again) stops the update with an Error naming the line: no dealer is changed and the file
// stays. `status` hears "Updating dealer records".
int UpdateDealersFromAddressFile(Connection& connection, const QString& reportsDir,
                                 const StatusText& status = {});

} // namespace brl
