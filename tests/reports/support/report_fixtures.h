// What the report tests share: the application object, sample vouchers and books, and the poppler
// tools that read the PDFs back.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace reports_test {

// A withholding line as the register hands it over.
QVariantMap Line(const QString& num_ret, QDate fecha, int linea, QDate f_factura,
                 const QString& n_factura, const QString& c_factura, const QString& total,
                 const QString& base, const QString& alicuota, const QString& iva,
                 const QString& retenido, const QString& proveedor, const QString& nombre);

// Voucher 00000123 of May 2019: three lines of one supplier, in the register's numero order.
QList<QVariantMap> VoucherLines();
QVariantMap VoucherVariables();

// A book of April and May 2019 lines with two rates, one purchase without withholding.
QList<QVariantMap> BookLines();
QVariantMap BookVariables(int xorden = 1, int xcolum = 1);

// pdftotext -layout of the whole file (empty when the tool fails).
QString PdfText(const QString& path);
// Number of pages as pdfinfo reports it, -1 on failure.
int PdfPages(const QString& path);
// pdffonts output.
QString PdfFonts(const QString& path);
// The text of `lines` with each line's run of blanks squeezed to one blank.
QString Squeezed(const QString& text);
// Index of each needle in `text`, searched one after another; -1 for a needle not found after the
// one before it.
QList<qsizetype> InOrder(const QString& text, const QStringList& needles);

}  // namespace reports_test
