/*
 * Keeps a process-wide table from unit number to an open stdio stream and the protected path it
 * writes under. Opening adds an entry, lines go to the stream found by number, and closing takes
 * the entry out, checks the stream and only then commits the file to its own name. Restarting
 * empties the temporary in place; discarding closes and aborts whatever is left.
 */
#include "analysis/graphics/textunit.h"

#include <cstdio>
#include <map>
#include <memory>

#include "runtime/protect.h"
#include "runtime/stop.h"

namespace karvo::graphics {

namespace {

struct TextUnit {
  rt::ProtectedPath path;
  std::FILE* fp = nullptr;
};

std::map<int, std::unique_ptr<TextUnit>>& units() {
  static std::map<int, std::unique_ptr<TextUnit>> t;
  return t;
}

[[noreturn]] void unit_fail(int unit, const std::string& name, const char* what) {
  std::printf(" I/O error: unit %d, file %s: %s\n", unit, name.c_str(), what);
  rt::stop(1);
}

}  // namespace

void open_text_unit(int unit, const std::string& name) {
  if (text_unit_open(unit)) close_text_unit(unit);
  auto u = std::make_unique<TextUnit>();
  u->path = rt::ProtectedPath(name);
  u->fp = std::fopen(u->path.temp_path().c_str(), "w");
  if (u->fp == nullptr) unit_fail(unit, name, "cannot be opened for writing");
  // Entered only after fopen succeeded, so a failed open leaves no entry with a null stream.
  units()[unit] = std::move(u);
}

bool text_unit_open(int unit) { return units().count(unit) != 0; }

std::string text_unit_name(int unit) {
  auto it = units().find(unit);
  return it == units().end() ? std::string() : it->second->path.path();
}

void write_text_line(int unit, std::string_view line) {
  auto it = units().find(unit);
  if (it == units().end()) {
    std::printf(" I/O error: unit %d is not open\n", unit);
    rt::stop(1);
  }
  std::FILE* fp = it->second->fp;
  std::fwrite(line.data(), 1, line.size(), fp);
  std::fputc('\n', fp);
}

void restart_text_unit(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) {
    std::printf(" I/O error: unit %d is not open\n", unit);
    rt::stop(1);
  }
  TextUnit& u = *it->second;
  // freopen closes the old stream even when it fails, so u.fp must take the result at once.
  std::FILE* fp = std::freopen(u.path.temp_path().c_str(), "w", u.fp);
  u.fp = fp;
  if (fp == nullptr) {
    // Copied first, since the erase destroys u.
    const std::string name = u.path.path();
    units().erase(it);
    unit_fail(unit, name, "cannot be opened for writing");
  }
}

void close_text_unit(int unit) {
  auto it = units().find(unit);
  if (it == units().end()) return;
  std::unique_ptr<TextUnit> u = std::move(it->second);
  // Out of the table before a check can stop, so a later discard does not close this stream twice.
  units().erase(it);
  // Read before fclose ends the stream; fclose can still fail while flushing the last buffer.
  const bool bad = std::ferror(u->fp) != 0;
  const bool closed = std::fclose(u->fp) == 0;
  u->fp = nullptr;
  if (bad || !closed) unit_fail(unit, u->path.path(), "write failed");  // u's temporary goes with it
  u->path.commit();
}

void discard_text_units() noexcept {
  for (auto& [unit, u] : units()) {
    if (u->fp) std::fclose(u->fp);
    u->path.abort();
  }
  units().clear();
}

}  // namespace karvo::graphics
