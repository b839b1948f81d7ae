// The operator file (fort.20): one-electron operator matrices over the basis,
// written by PORMELD and looked up by label by the later modules.  One reader
// and one writer, never a copy per program.
//
// Layout: entries, each a header record (CHARACTER*10 label, INTEGER*4
// component count, REAL*8 (3) origin) followed by count x NBASIS row records;
// row i of a component holds i values (packed: elements (i,1)..(i,i)) or
// NBASIS values (square: (i,1)..(i,NBASIS)).  The file ends with the end
// record "**ULTIMO**", count 0, either short (label and count only, a new
// file) or long (with three 999.0 in the origin's place, after an entry).
//
// A label is "OP", the operator number in two digits and a 6-character point
// name ("OP05ORIGIN", "OP01C     ").  The form of an entry follows from its
// operator number: square for 24, 25, 27 and 28, packed otherwise.
//
// Matrices in memory: a packed block holds element (i, j), j <= i, at
// i(i-1)/2 + j - 1 (0-based word), a square one element (i, j) at
// (i-1) NBASIS + j - 1; i, j count from 1.
//
// Lookups rewind the unit and read the headers one after the other, skipping
// the rows of every other entry; the end record ends the scan, the file then
// standing just behind it.  A file without an end record makes the scan read
// past the end: the unit file's I/O error (message naming unit and file,
// exit 1).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::frame::opfile {

inline constexpr int UNIT = 20;
inline constexpr std::size_t LABEL_LEN = 10;
inline constexpr std::size_t POINT_LEN = 6;
inline constexpr std::string_view END_LABEL = "**ULTIMO**";
inline constexpr std::string_view DEFAULT_POINT = "ORIGIN";

enum class Form { Packed, Square };

// Square for operators 24, 25, 27, 28; packed for every other number.
Form form_of(int op);
// The operator number of a label "OPnn...", 0 when the label has none.
int op_of(std::string_view label);
// The form of an entry from the number in its label (packed when none).
Form form_of_label(std::string_view label);
// "OPnn" + point padded to 6 characters.  A point longer than 6 characters
// has no label: returns an empty string (callers refuse such names).
std::string make_label(int op, std::string_view point = DEFAULT_POINT);
// Label padded with blanks (or cut) to 10 characters, as stored.
std::string pad_label(std::string_view label);

// Words of one component block: NBASIS(NBASIS+1)/2 or NBASIS^2.
int64_t block_words(int nbasis, Form form);

struct Header {
  std::string label;  // 10 characters as stored
  int32_t ncomp = 0;
  std::array<double, 3> origin{0.0, 0.0, 0.0};
  bool has_origin = false;  // false for a short end record
  bool is_end() const { return label == END_LABEL; }
  // Characters 5..10 of the label: the point name.
  std::string_view point() const;
};

// ---------------------------------------------------------------------------
// Writing (at the current position of the unit; as with every unit file
// write, whatever followed is cut off).

void write_header(rt::UnitFile& f, std::string_view label, int32_t ncomp,
                  const std::array<double, 3>& origin);
// NBASIS row records of one component block (block_words(nbasis, form) words).
void write_component(rt::UnitFile& f, std::span<const double> block, int nbasis, Form form);
// Header and nc component blocks, one after the other in `blocks`, each of
// block_words(nbasis, form) words.
void write_entry(rt::UnitFile& f, std::string_view label, int32_t nc,
                 const std::array<double, 3>& origin, std::span<const double> blocks,
                 int nbasis, Form form);
// The end record of a new file: "**ULTIMO**", 0.
void write_end_short(rt::UnitFile& f);
// The end record behind an entry: "**ULTIMO**", 0, 999.0, 999.0, 999.0.
void write_end_long(rt::UnitFile& f);

// ---------------------------------------------------------------------------
// Reading

// Reads one header record (the origin only when the record holds it).  A
// negative component count stops with " OPFILE: ..." naming the file.
Header read_header(rt::UnitFile& f);
// Skips the ncomp x NBASIS row records that follow a header.
void skip_rows(rt::UnitFile& f, const Header& h, int nbasis);
// Reads the NBASIS row records of one component into a block of
// block_words(nbasis, form) words.  A packed row must hold at least i values
// (only the first i are taken), a square row NBASIS values; a shorter record
// is the unit file's I/O error.
void read_component(rt::UnitFile& f, int nbasis, Form form, std::span<double> block);
void skip_component(rt::UnitFile& f, int nbasis);

// Rewinds and scans for `label` (compared over 10 characters, blank-padded).
// Found: the header, the file standing at the entry's first row record.  Not
// found: nullopt, the file standing behind the end record.
std::optional<Header> find(rt::UnitFile& f, std::string_view label, int nbasis);
// Every entry's header in file order (the end record not included); the file
// is left behind the end record.
std::vector<Header> scan(rt::UnitFile& f, int nbasis);
// The headers whose label begins with `prefix` (as "OP20").
std::vector<Header> scan_prefix(rt::UnitFile& f, std::string_view prefix, int nbasis);

// A whole entry in memory.
struct Operator {
  Header header;
  Form form = Form::Packed;
  int nbasis = 0;
  int64_t ndim = 0;          // words per component
  std::vector<double> data;  // ncomp blocks of ndim words
  std::span<const double> component(int c) const;  // c = 1 .. ncomp
  // Element (i, j), i, j = 1..NBASIS, of component c.  Packed entries give
  // the lower triangle's value for j > i as well (the symmetric completion);
  // `antisymmetric` gives -(j, i) there instead.
  double at(int c, int i, int j, bool antisymmetric = false) const;
};
// find + read of all its components in the form of its label.
std::optional<Operator> load(rt::UnitFile& f, std::string_view label, int nbasis);

}  // namespace karvo::frame::opfile
