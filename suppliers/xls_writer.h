// A one-sheet Excel 97-2003 workbook (BIFF8 in an OLE2 compound file) of text and number cells.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace suppliers {

class XlsWriter {
 public:
  // Excel's limits for one sheet of this format.
  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;
  static constexpr int kMaxTextLength = 32767;  // UTF-16 code units

  explicit XlsWriter(std::string sheet_name);

  // A later value for the same cell replaces the earlier one. Text is UTF-8; bytes that are not
  // valid UTF-8 are taken as U+FFFD. Cells outside the sheet's limits make Save and Bytes fail.
  void SetText(int row, int col, std::string_view utf8);
  void SetNumber(int row, int col, double value);

  // Writes to a temporary file beside `path` and renames it over `path`; false (with *error) on
  // failure, and no half-written file is left behind.
  bool Save(const std::string& path, std::string* error) const;

  // The whole file; empty (with *error when given) when the sheet cannot be written.
  std::string Bytes(std::string* error = nullptr) const;

 private:
  std::string sheet_name_;
  // Sorted by row, then column: the order in which the cells must appear in the sheet.
  std::map<std::pair<int, int>, std::variant<std::u16string, double>> cells_;
  std::string bad_cell_;  // first reason the sheet cannot be written, empty when it can
};

}  // namespace suppliers
