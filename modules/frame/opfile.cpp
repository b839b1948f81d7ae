/*
 * Writes and reads labelled one-electron matrices as a sequence of records, a header per entry and
 * then one record per matrix row. The two digits in a label decide between packed and square
 * storage, and row lengths, block sizes and element offsets follow from that choice. A lookup
 * walks the headers from the start of the unit and passes over rows by count alone, so nbasis must
 * be the one the file was written with. What the functions share is the unit's position: after a
 * header, exactly ncomp times nbasis records must be consumed before the next one.
 */
#include "modules/frame/opfile.h"

#include <algorithm>
#include <cstdio>

#include "modules/frame/frame.h"

namespace karvo::frame::opfile {

Form form_of(int op) {
  return (op == 24 || op == 25 || op == 27 || op == 28) ? Form::Square : Form::Packed;
}

// "OP05ORIGIN" gives 0 * 10 + 5 = 5; nothing past the fourth character is looked at.
int op_of(std::string_view label) {
  if (label.size() < 4 || label[0] != 'O' || label[1] != 'P') return 0;
  const char a = label[2], b = label[3];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return (a - '0') * 10 + (b - '0');
}

Form form_of_label(std::string_view label) { return form_of(op_of(label)); }

std::string pad_label(std::string_view label) {
  std::string s(label.substr(0, std::min(label.size(), LABEL_LEN)));
  s.resize(LABEL_LEN, ' ');
  return s;
}

std::string make_label(int op, std::string_view point) {
  // The number gets two characters, so 100 would turn op / 10 into a character past '9'.
  if (point.size() > POINT_LEN || op < 0 || op > 99) return {};
  std::string s = "OP";
  s += char('0' + op / 10);
  s += char('0' + op % 10);
  s += point;
  s.resize(LABEL_LEN, ' ');
  return s;
}

int64_t block_words(int nbasis, Form form) {
  // Widened before multiplying: 70000 functions need 2450035000 packed words, more than a signed
  // 32-bit integer holds.
  const int64_t n = nbasis;
  return form == Form::Packed ? n * (n + 1) / 2 : n * n;
}

std::string_view Header::point() const {
  return label.size() > 4 ? std::string_view(label).substr(4) : std::string_view();
}

// ---------------------------------------------------------------------------

void write_header(rt::UnitFile& f, std::string_view label, int32_t ncomp,
                  const std::array<double, 3>& origin) {
  rt::RecordWriter w;
  w.chars(label, LABEL_LEN).i4(ncomp).r8(origin[0]).r8(origin[1]).r8(origin[2]);
  f.write(w);
}

void write_component(rt::UnitFile& f, std::span<const double> block, int nbasis, Form form) {
  rt::RecordWriter w;
  std::size_t pos = 0;
  for (int i = 1; i <= nbasis; ++i) {
    const std::size_t n = form == Form::Packed ? std::size_t(i) : std::size_t(nbasis);
    w.clear();
    w.r8(block.subspan(pos, n));
    f.write(w);
    pos += n;
  }
}

// form is taken as given, but load derives it from the label, so it must equal
// form_of_label(label) for the entry to read back.
void write_entry(rt::UnitFile& f, std::string_view label, int32_t nc,
                 const std::array<double, 3>& origin, std::span<const double> blocks,
                 int nbasis, Form form) {
  write_header(f, label, nc, origin);
  const auto nd = std::size_t(block_words(nbasis, form));
  for (int32_t c = 0; c < nc; ++c) write_component(f, blocks.subspan(std::size_t(c) * nd, nd), nbasis, form);
}

void write_end_short(rt::UnitFile& f) {
  rt::RecordWriter w;
  w.chars(END_LABEL, LABEL_LEN).i4(0);
  f.write(w);
}

void write_end_long(rt::UnitFile& f) {
  rt::RecordWriter w;
  w.chars(END_LABEL, LABEL_LEN).i4(0).r8(999.0).r8(999.0).r8(999.0);
  f.write(w);
}

// ---------------------------------------------------------------------------

Header read_header(rt::UnitFile& f) {
  rt::RecordReader r = f.read();
  Header h;
  h.label = r.chars(LABEL_LEN);
  h.ncomp = r.i4();
  // A negative count would make skip_rows skip nothing, and a row record would then be read as a
  // header.
  if (h.ncomp < 0) {
    const std::string s = "\n OPFILE: NO. DI COMPONENTI NEGATIVO NELL'INTESTAZIONE " + h.label + " (FILE " + f.name() + ")\n";
    std::fwrite(s.data(), 1, s.size(), stdout);
    ARRESTO();
  }
  // A short end record stops after the count and leaves has_origin false; a long one sets it, so
  // the end is recognised by label alone.
  if (r.remaining() >= 3 * sizeof(double)) {
    for (double& x : h.origin) x = r.r8();
    h.has_origin = true;
  }
  return h;
}

void skip_rows(rt::UnitFile& f, const Header& h, int nbasis) {
  const int64_t n = int64_t(h.ncomp) * nbasis;
  // 3000000000 rows go in steps of 1073741824, 1073741824 and 852516352, each of which fits the
  // int count.
  for (int64_t left = n; left > 0;) {
    const int k = int(std::min<int64_t>(left, 1 << 30));
    f.skip(k);
    left -= k;
  }
}

void read_component(rt::UnitFile& f, int nbasis, Form form, std::span<double> block) {
  std::size_t pos = 0;
  for (int i = 1; i <= nbasis; ++i) {
    const std::size_t n = form == Form::Packed ? std::size_t(i) : std::size_t(nbasis);
    rt::RecordReader r = f.read();
    r.r8(block.subspan(pos, n));
    pos += n;
  }
}

void skip_component(rt::UnitFile& f, int nbasis) {
  if (nbasis > 0) f.skip(nbasis);
}

std::optional<Header> find(rt::UnitFile& f, std::string_view label, int nbasis) {
  const std::string key = pad_label(label);
  f.rewind();
  for (;;) {
    Header h = read_header(f);
    // The first of several equal labels wins, and asking for the end label itself finds nothing.
    if (h.label == key && !h.is_end()) return h;
    if (h.is_end()) return std::nullopt;
    skip_rows(f, h, nbasis);
  }
}

std::vector<Header> scan(rt::UnitFile& f, int nbasis) {
  std::vector<Header> out;
  f.rewind();
  for (;;) {
    Header h = read_header(f);
    if (h.is_end()) return out;
    skip_rows(f, h, nbasis);
    out.push_back(std::move(h));
  }
}

std::vector<Header> scan_prefix(rt::UnitFile& f, std::string_view prefix, int nbasis) {
  std::vector<Header> all = scan(f, nbasis), out;
  for (auto& h : all)
    if (std::string_view(h.label).starts_with(prefix)) out.push_back(std::move(h));
  return out;
}

std::span<const double> Operator::component(int c) const {
  return std::span<const double>(data).subspan(std::size_t(c - 1) * std::size_t(ndim), std::size_t(ndim));
}

// With nbasis 4 and c = 1, square (2, 3) is word 6 and packed (3, 2) is word 4; packed (2, 3)
// reads word 4 as well. A square entry stores both triangles, so antisymmetric has no effect on
// it.
double Operator::at(int c, int i, int j, bool antisymmetric) const {
  const std::size_t base = std::size_t(c - 1) * std::size_t(ndim);
  if (form == Form::Square) return data[base + std::size_t(i - 1) * nbasis + std::size_t(j - 1)];
  if (j <= i) return data[base + std::size_t(i) * (i - 1) / 2 + std::size_t(j - 1)];
  const double v = data[base + std::size_t(j) * (j - 1) / 2 + std::size_t(i - 1)];
  return antisymmetric ? -v : v;
}

std::optional<Operator> load(rt::UnitFile& f, std::string_view label, int nbasis) {
  auto h = find(f, label, nbasis);
  if (!h) return std::nullopt;
  Operator op;
  op.header = std::move(*h);
  op.form = form_of_label(op.header.label);
  op.nbasis = nbasis;
  op.ndim = block_words(nbasis, op.form);
  op.data.assign(std::size_t(std::max<int32_t>(op.header.ncomp, 0)) * std::size_t(op.ndim), 0.0);
  // Without functions every component is empty: a count from the file must
  // not drive a loop that reads nothing.
  for (int c = 1; nbasis > 0 && c <= op.header.ncomp; ++c)
    read_component(f, nbasis, op.form,
                   std::span<double>(op.data).subspan(std::size_t(c - 1) * std::size_t(op.ndim),
                                                      std::size_t(op.ndim)));
  return op;
}

}  // namespace karvo::frame::opfile
