#pragma once
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <memory>
#include <stdexcept>

class Dataset;
class QPrinter;
class QWidget;

// A print that cannot be made; the text is what the user is told.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A printed document laid out from an HTML template with Mustache placeholders,
// so its look is changed by editing the file, never the program.
//
// The program hands the report named data sources (a dataset's rows, read when
// added) and named objects: texts ({{mVrDok}}) and pictures (<img src="Picture1">).
// Every template can use, without code:
//   {{Source.Field}}            the field of the source's current row, formatted
//                               (amounts "1.234,56", dates dd.MM.yyyy);
//   {{Source.Raw.Field}}        the value as the machine writes it ("1234.56", "2025-10-08");
//   {{Source.Plain.Field}}      a number without grouping or trailing zeros ("18", "2,5");
//   {{#Source.Rows}}…{{/Source.Rows}}   once per row, the row's fields by name;
//   {{Source.Count}}, {{Source.Sum.Field}} (also Sum.Raw.Field) for every numeric field;
//   {{#Source.By.Field}}…{{/Source.By.Field}}  once per distinct value of the field
//                               (numbers largest first, else in order), with that
//                               group's Count, Sum, Rows and fields;
//   {{#Calc}}a + b - c{{/Calc}} the sum of numbers or named values, as an amount;
//   {{PrintDate}}, {{PrintTime}}; in <header> and <footer>: {{Page}}, {{Pages}}.
// Names are found without regard to case, as the dataset's fields are.
// The body flows over A4 pages; a table's <thead> rows repeat on every page it
// runs onto; what stands in <header> and <footer> is printed at the top and the
// bottom of every page.
class TemplateReport {
public:
    explicit TemplateReport(const QString &templateFile);
    ~TemplateReport();
    TemplateReport(TemplateReport &&) noexcept;
    TemplateReport &operator=(TemplateReport &&) noexcept;

    QString templateFile() const;
    // The document's name: the previewer's caption, the print job's and the PDF's title.
    void setTitle(const QString &title);
    QString title() const;

    // The rows the dataset shows (its sort and filter), read now; its current row
    // is the source's own fields. A detail is brought up to its master first.
    void addDataSource(const QString &name, const Dataset &dataset);
    void setText(const QString &object, const QString &text);
    void setPicture(const QString &object, const QImage &picture);
    // PrintError when the file is missing or not a picture.
    void loadPicture(const QString &object, const QString &file);

    // Reads the template afresh and fills it in; PrintError when it is missing or
    // faulty. Every output below builds first when nothing is built yet.
    void build();
    // The filled-in body (what flows over the pages), for a look at what was made.
    QString bodyHtml() const;

    // Lays the report out on the printer's pages and prints them; a run to a
    // printer or a file can be stopped between pages (see PrintJob.h). Returns
    // the pages printed; PrintError when the printer cannot be opened.
    int print(QPrinter *printer);
    // Writes the report to a PDF file with the template's page. False when the run
    // was stopped (no file is left); PrintError when the file cannot be written.
    bool writePdf(const QString &file);
    // Builds afresh and shows the previewer modally on the program's printer:
    // print, page setup, zoom, pages, and export to PDF.
    void preview(QWidget *parent);

    // A4 portrait with 10 mm margins: the page every template is made for.
    static QPageLayout defaultPageLayout();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
