// xBase key and condition expressions, compiled once and evaluated over raw DBF records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/field.h"
#include "store/value.h"

namespace store {

// The subset (names and keywords in any case):
// - field names of the table (types C, N, F, I, D, L); string literals "...", '...' or [...];
//   numbers (12, 0.75); .T. .F.; parentheses;
// - + (text concatenation, number addition, date + number), - (numbers, date - number,
//   date - date, and text - text: concatenation with a's trailing blanks moved to the end),
//   * and / on numbers, unary - and +;
// - comparisons = == <> # != < <= > >= on two texts, two numbers or two dates, and = == <> # !=
//   on two logicals; .AND. .OR. .NOT. !;
// - DTOS(d), LEFT(s,n), RIGHT(s,n), SUBSTR(s,start[,n]), STR(n[,len[,dec]]), EMPTY(x),
//   DELETED(), UPPER(s), VAL(s); names of four letters or more may be cut short as in FoxPro
//   (SUBS, DELE). The numeric arguments of LEFT, RIGHT, SUBSTR and STR must be constants, so
//   that every text result has a fixed width. TRIM and its kin are left out for that reason.
//
// Precedence as in Clipper and Harbour, from the tightest: unary - +; * /; + -; the comparisons;
// .NOT. (so `!a = b` is `!(a = b)`); .AND.; .OR.
//
// Texts are code-page bytes throughout: fields give the record's bytes, and literals in the
// expression text are taken as bytes of the table's code page (the text as a CDX stores it;
// callers that hold UTF-8 convert it with FromUtf8 first). Texts compare as with SET EXACT ON
// under the machine collation: the shorter one is padded with blanks, then bytes compare
// unsigned. So trailing blanks never matter, and `==` is the same as `=`.
//
// Numbers are exact decimals. * keeps the sum of the scales (at most 18); / gives up to 12
// decimals, fewer when the quotient is large. STR() rounds halves away from zero and gives
// asterisks when the number does not fit, as xBase does; STR without a length is 10 wide with 0
// decimals. Date + n uses the whole part of n. Arithmetic overflow and division by zero throw
// StoreError(kInvalidArgument) when evaluated.
//
// Compiled expressions are immutable and share their program on copy; Evaluate, Test and Key
// need no allocation per node and may run from several threads at once.
class Expression {
 public:
  // Throws StoreError(kInvalidArgument) quoting the text for anything outside the subset: syntax,
  // an unknown field or function, a type error, a non-constant length, or a text result wider
  // than kMaxKeyLength (240).
  static Expression Compile(std::string_view text, const std::vector<Field>& fields,
                            uint8_t codepage_mark);

  ValueType type() const;
  const std::string& text() const;
  // kChar: the fixed width of the result; kNumeric and kDate: 8; kLogical: 1.
  int KeyLength() const;

  Value Evaluate(const uint8_t* record) const;
  // The value of a logical expression (a condition); throws kInvalidArgument for other types.
  bool Test(const uint8_t* record) const;
  // The CDX key of the record, KeyLength() bytes.
  std::string Key(const uint8_t* record) const;
  // The same into the caller's buffer of KeyLength() bytes.
  void WriteKey(const uint8_t* record, char* out) const;

  struct Program;

 private:
  explicit Expression(std::shared_ptr<const Program> program) : program_(std::move(program)) {}

  std::shared_ptr<const Program> program_;
};

}  // namespace store
