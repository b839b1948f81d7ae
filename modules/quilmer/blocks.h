// The records of the response file and the work file as CHFM writes and
// reads them, and the listing pieces its iterations share (chfm.cpp).
#pragma once
#include <array>
#include <span>
#include <string>

#include "modules/frame/opfile.h"
#include "modules/quilmer/quilmer.h"

namespace karvo::quilmer {

inline constexpr char LETTER[3] = {'X', 'Y', 'Z'};
inline constexpr const char* BORDER = " +----------------------------------------------------+\n";

void write_label(QSTATE& q, rt::UnitFile& u, const char* label);
void write_header(QSTATE& q, rt::UnitFile& u, const std::array<double, 3>& origin);
// The rows of a packed matrix, row i holding i + 1 values.
void write_rows(QSTATE& q, rt::UnitFile& u, std::span<const double> a);
void read_rows(QSTATE& q, rt::UnitFile& u, std::span<double> a);
// One record of NBASIS coefficients for each occupied orbital.
void write_coefs(QSTATE& q, rt::UnitFile& u, std::span<const double> c1);
void read_coefs(QSTATE& q, rt::UnitFile& u, std::span<double> c1);
// Records of one component's block.
int block_records(const QSTATE& q);
void print_density(const QSTATE& q, int component);
// Header, first-order Fock rows, density rows (P1) and coefficients (C1) of
// one component, with the listings that the switches ask for.
void write_block(QSTATE& q, rt::UnitFile& u, const std::string& NAME, const std::array<double, 3>& origin,
                 std::span<const double> F1, int component, bool listings);
// fort.27 positioned after the propagator records.
void skip_propagator(QSTATE& q);
// The operator's entry on fort.20, positioned at its first row; a missing
// one (or one of fewer than 3 components) stops.
frame::opfile::Header find_operator(QSTATE& q, const std::string& name);
// Whether the iteration is one of EXTRA's.
bool listed(const OPTIONS& o, int iteration);
// "<what> DI <NAME>(<component>)"
std::string of(const char* what, const std::string& NAME, int component);

}  // namespace karvo::quilmer
