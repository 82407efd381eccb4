#pragma once

#include <string>

namespace orveka::bridge {

// The text of /proc/net/tcp (IPv4) or /proc/net/tcp6, read up to a bound; empty when it cannot
// be read (no IPv6, no /proc). For tcp_table.h's readers.
std::string procNetTcp(bool v6);

}  // namespace orveka::bridge
