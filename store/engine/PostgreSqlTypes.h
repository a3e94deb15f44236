#pragma once

#include <postgres_ext.h>

namespace engine::PostgreSqlType {

// Type identifiers of the server's built-in types (fixed in its catalogue):
// what the binding sends its parameters as and reads its columns by.
constexpr Oid kUnknown = 0;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kDate = 1082;
constexpr Oid kTimestamp = 1114;
constexpr Oid kTimestampTz = 1184;

} // namespace engine::PostgreSqlType
