// Formatted sequential text units of the drawing programs: a unit number
// names an open text file, so that a writer is pointed at another file by
// changing one integer (the graphic file on 7, the movie frames on 14).
//
// A unit is written under the runtime's protected temporary name and takes
// its own name only when it is closed on the normal path: a run that stops
// leaves an older file of that name as it found it.
#pragma once
#include <string>
#include <string_view>

namespace karvo::graphics {

// Opens unit on a new text file called name (replaced at close); a unit
// already open is closed first.  A file that cannot be made stops (exit 1).
void open_text_unit(int unit, const std::string& name);
bool text_unit_open(int unit);
// The file's own name (empty when the unit is not open).
std::string text_unit_name(int unit);
// Appends one line (the newline is added).  A unit that is not open stops.
void write_text_line(int unit, std::string_view line);
// Normal close: the file takes its name.  A write error stops (exit 1) and
// leaves the older file.
void close_text_unit(int unit);
// Empties an open unit and starts it again without committing what it held:
// the file on disk stays as it was until the unit is closed.  A unit that
// is not open stops (exit 1).
void restart_text_unit(int unit);
// Drops every open unit without committing it.
void discard_text_units() noexcept;

// Discards what is still open when a run's scope is left by a stop.
class TextUnitScope {
 public:
  TextUnitScope() = default;
  ~TextUnitScope() { discard_text_units(); }
  TextUnitScope(const TextUnitScope&) = delete;
  TextUnitScope& operator=(const TextUnitScope&) = delete;
};

}  // namespace karvo::graphics
