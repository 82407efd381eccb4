#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tcp_table.h"

namespace orveka::bridge {

// The two tables Windows's GetExtendedTcpTable writes with TCP_TABLE_OWNER_PID_*: IPv4
// (MIB_TCPTABLE_OWNER_PID, rows of 24 bytes) and IPv6 (MIB_TCP6TABLE_OWNER_PID, rows of 56).
enum class OwnerPidTable { V4, V6 };

// The owning process id of the socket whose local end is `local` and remote end `remote`, from
// the bytes of such a table: a 32-bit row count, then the rows; every number little-endian, as
// Windows writes it, ports in network order in the low half of their word. A v4-mapped IPv6
// address (::ffff:a.b.c.d, a dual-stack socket's) is the IPv4 address it maps, in either table;
// scope ids are not compared. Of the rows with both ends, the first with an owner answers; 0 when
// none of them has one (a socket closing, or a system that does not say: Wine gives 0 for every
// socket); nullopt when no row has both ends. A count beyond the bytes is read no further than
// the whole rows there are. Pure: for the Windows peer check and its fuzz target.
std::optional<std::uint32_t> tcpOwnerPid(std::span<const std::uint8_t> table, OwnerPidTable kind,
                                         const TcpEndpoint& local, const TcpEndpoint& remote);

}  // namespace orveka::bridge
