#include "ReportDateEdit.h"

#include "data/Format.h"
#include "framework/YUDlg.h"

#include <QLineEdit>
#include <QSignalBlocker>

ReportDateEdit::ReportDateEdit(QWidget *parent, bool onChange) : NullableDateEdit(parent)
{
    if (onChange)
        connect(this, &NullableDateEdit::dateChanged, this, [this] { take(); });
    connect(this, &NullableDateEdit::editingFinished, this, [this] {
        // A date that cannot be is refused as the edit is left, wherever the focus
        // goes (a report window may have nothing else to take it): said by the
        // field's name, the last date shows again, and nothing is taken.
        if (!isEmpty() && !date().isValid()) {
            const QString problem = inputProblem(captionOf(lineEdit()));
            restoreInput();
            YUMessageDlg(problem, MsgDlgType::Warning, mbOK);
            return;
        }
        take();
        emit left();
    });
}

void ReportDateEdit::restoreInput()
{
    const QSignalBlocker block(this);
    setDate(m_value);
}

void ReportDateEdit::take()
{
    QDate now;
    if (!isEmpty()) {
        now = date();
        if (!now.isValid())
            return; // not a date (yet): nothing changes
    }
    if (now == m_value)
        return;
    m_value = now;
    emit valueChanged();
}

QVariant ReportDateEdit::parameter() const
{
    return m_value.isValid() ? QVariant(m_value.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

void ReportDateEdit::reset()
{
    const QSignalBlocker block(this);
    clear();
    m_value = QDate();
}
