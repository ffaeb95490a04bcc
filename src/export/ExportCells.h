#pragma once

#include <optional>
#include <string>
#include <string_view>

// How stored values read in an export: the same rules as the grid and the reports (FieldText),
// working on the stored bytes so that a table of 100,000 records exports in well under a second.
namespace ExportCells {

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // False for a stored midnight: the grid shows such a value as a date alone.
    bool hasTime() const { return hour != 0 || minute != 0 || second != 0; }
};

// A stored date in any form FieldText reads; nullopt for anything that is not a valid date.
std::optional<DateTime> parseStoredDate(std::string_view stored);
// dd/mm/yyyy, with " HH:MM:SS" when a time of day is held: the form the grid shows.
void appendDisplayDate(std::string& out, const DateTime& date);

// A stored boolean as FieldText::parseStoredBoolean reads it.
bool parseStoredBoolean(std::string_view stored);

// A number in C form ("42", "0.875", "1e-05"), read the same whatever the desktop's locale is;
// nullopt for anything else, also for text around the number, "nan" and "inf".
std::optional<double> parseCNumber(std::string_view stored);

// The bytes when they are valid UTF-8; otherwise a copy in `scratch` with every broken sequence
// replaced by U+FFFD, as the windows show it. A spreadsheet refuses a file with broken UTF-8.
std::string_view validUtf8(std::string_view bytes, std::string& scratch);

} // namespace ExportCells
