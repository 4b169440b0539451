/*
 * Joins a code edit, bound to a field of the edited dataset, with a name combo that lists the
 * catalogue and a button (or F2) that opens a catalogue chooser form. A typed code is checked
 * against the catalogue table with a SELECT of key and name. A code that is found fills the name
 * and the bound field; a missing code is refused with a warning and cleared. The Kind changes
 * behaviour: Izvestaj has no edited field and always counts as editing, Uslov ANDs Condition into
 * every lookup, and LookUp stores null for an empty code. A SetLookUp variant must set KeyField,
 * NameField, CatalogClass and TableName before the frame queries anything.
 */
#include "frm_LookUp.h"

#include "FieldFocus.h"
#include "YUDlg.h"
#include "c_Data.h"
#include "framework/Screens.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Routines.h"
#include "data/Schema.h"
#include "data/TextMatch.h"
#include "data/Global.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <memory>

// The frame filters events of the code edit, the combo and the combo's line edit, so focus changes
// and F2 from any of them reach eventFilter; every handler runs through guarded.
TLookupFrame::TLookupFrame(QWidget *parent, const QString &name, Kind kind) : QWidget(parent), m_kind(kind)
{
    setObjectName(name);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    dbLookField = new DbEdit(this);
    dbLookField->setObjectName(QStringLiteral("dbLookField"));
    dbLookField->setFixedWidth(55);
    cbLookBox = new DbLookupCombo(this);
    cbLookBox->setObjectName(QStringLiteral("cbLookBox"));
    cbLookBox->setMinimumWidth(160);
    sbLook = new QToolButton(this);
    sbLook->setObjectName(QStringLiteral("sbLook"));
    sbLook->setText(QStringLiteral("..."));
    sbLook->setToolTip(QStringLiteral("Poziv kataloga"));
    sbLook->setFocusPolicy(Qt::NoFocus);
    dbLookField->setToolTip(QStringLiteral("F2 - poziv kataloga"));
    cbLookBox->setToolTip(QStringLiteral("F2 - poziv kataloga"));
    h->addWidget(dbLookField);
    h->addWidget(cbLookBox, 1);
    h->addWidget(sbLook);
    dbLookField->installEventFilter(this);
    cbLookBox->installEventFilter(this);
    if (cbLookBox->lineEdit())
        cbLookBox->lineEdit()->installEventFilter(this);

    connect(sbLook, &QToolButton::clicked, this, [this] { guarded(this, [this] { sbLookClick(); }); });
    connect(dbLookField, &QLineEdit::editingFinished, this, [this] { guarded(this, [this] { dbLookFieldExit(); }); });
    connect(cbLookBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &) {
        // What is typed into the name box since it was entered.
        TypedText = cbLookBox->currentText();
    });
    // The frame checks its code itself: one the catalogue lacks is refused as such.
    dbLookField->setChecksInput(false);
    // FrameExit is hooked to focus leaving the frame as a whole, separately from the per-widget
    // exits.
    FieldFocus::onLeave(this, [this] { FrameExit(); }, FieldFocus::Run::Always);
}

void TLookupFrame::bind(Dataset *edited, const QString &field)
{
    dbLookField->bind(edited, field);
}

void TLookupFrame::setListSource(Dataset *list)
{
    cbLookBox->setListSource(list, KeyField, NameField);
}

// A report frame has no dataset row, so it counts as always editing and the code checks still run.
bool TLookupFrame::rowBeingEdited() const
{
    if (m_kind == Kind::Izvestaj)
        return true;
    Dataset *ds = dbLookField->dataSource();
    return ds && ds->isEditing();
}

Field *TLookupFrame::editedField() const
{
    return m_kind == Kind::Izvestaj ? nullptr : dbLookField->field();
}

// With an integer key column, " 12" gives 12 and "1a" sets *ok false and gives an invalid
// QVariant. A text column, or a missing schema or connection, returns the code unchanged as a
// string.
QVariant TLookupFrame::typedKey(const QString &code, bool *ok) const
{
    *ok = true;
    // The catalogue's key column decides whether the code is a number or a text.
    const SchemaColumn *col = SharedConnection ? SharedConnection->schema().column(TableName, KeyField) : nullptr;
    if (col && isIntegerType(col->type.type)) {
        const qlonglong n = code.trimmed().toLongLong(ok);
        return *ok ? QVariant(n) : QVariant();
    }
    return code;
}

// If the combo has no entry for the key, its selection stays null and the catalogue's name is
// shown as plain edit text instead.
void TLookupFrame::showName(const QVariant &key, const QString &name)
{
    cbLookBox->setKeyValue(key);
    if (cbLookBox->keyValue().isNull())
        cbLookBox->setEditText(name.trimmed());
}

// When the code cannot be a key, *possible is false and an empty condition is returned; callers
// must then skip the query.
SqlCondition TLookupFrame::codeCondition(const QString &c, bool *possible) const
{
    // A number column compares numbers; a text code is found whatever its case.
    const QVariant k = typedKey(c, possible);
    if (!*possible)
        return {};
    SqlCondition cond = k.typeId() == QMetaType::QString ? TextMatch::equals(KeyField, c, SharedConnection->engine())
                                                         : SqlCondition::equals(KeyField, k);
    if (m_kind == Kind::Uslov)
        cond = cond && Condition;
    return cond;
}

// Throws DbError when there is no connection. Only the first result row is used. Uslov clears the
// selection before querying, the other kinds only after a miss. A report frame gets the
// catalogue's spelling written back into the code edit; other kinds write the field only while the
// row is being edited, and for LookUp an empty code stores null.
void TLookupFrame::Puni(const QString &c)
{
    if (!SharedConnection)
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"));
    if (m_kind == Kind::Uslov)
        cbLookBox->clearSelection();
    bool possible = true;
    const SqlCondition cond = codeCondition(c, &possible);
    RowStore rs;
    if (possible)
        SharedConnection->exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
                                   .arg(SqlText::checkedIdentifier(KeyField), SqlText::checkedIdentifier(NameField),
                                        SqlText::checkedIdentifier(TableName), cond.text),
                               cond.params, &rs);
    if (rs.rowCount() == 0) {
        if (m_kind != Kind::Uslov)
            cbLookBox->clearSelection();
        return;
    }
    // The code as the catalogue spells it ("eur" typed is EUR).
    const QVariant found = rs.value(0, 0);
    showName(found, rs.text(0, 1));
    if (m_kind == Kind::Izvestaj) {
        dbLookField->setText(found.toString().trimmed());
        return;
    }
    if (!rowBeingEdited())
        return;
    if (Field *f = editedField())
        f->setValue(c.isEmpty() && m_kind == Kind::LookUp ? QVariant() : found);
}

// Clears the field, both widgets and Value, then returns focus to the code edit so a valid code
// can be typed.
void TLookupFrame::refuseCode()
{
    YUMessageDlg(QStringLiteral("Podatak ne postoji u traženom katalogu !!!"), MsgDlgType::Warning, mbOK);
    if (Field *f = editedField())
        f->setValue(QVariant());
    dbLookField->clear();
    cbLookBox->clearSelection();
    Value = QVariant();
    dbLookField->setFocus();
}

// An empty code always fits; an empty code is handled as "no value", not as a lookup.
bool TLookupFrame::codeFitsKey(const QString &c) const
{
    bool ok = true;
    if (!c.isEmpty())
        typedKey(c, &ok);
    return ok;
}

// The fit check comes before updateRecord so that an impossible code is never written into the
// row.
void TLookupFrame::dbLookFieldExit()
{
    if (!rowBeingEdited())
        return;
    // A code that cannot be a key of the catalogue (letters for a number) is one
    // the catalogue does not have; it never reaches the row or the query.
    if (!codeFitsKey(code())) {
        refuseCode();
        return;
    }
    dbLookField->updateRecord();
    const QString c = code();
    if (!c.isEmpty()) {
        Puni(c);
        Value = c;
    } else {
        cbLookBox->clearSelection();
    }
}

// Copies the key chosen in the name combo into the field (except for reports) and into the code
// edit; a null key changes nothing.
void TLookupFrame::cbLookBoxExit()
{
    const QVariant key = cbLookBox->keyValue();
    // Also left when the row was already saved or cancelled (Esc, Ctrl+S, the close box).
    if (key.isNull() || !rowBeingEdited())
        return;
    if (m_kind != Kind::Izvestaj) {
        if (Field *f = editedField())
            f->setValue(key.toString().trimmed());
    }
    dbLookField->setText(key.toString().trimmed());
}

// m_inExit stops a nested call while this one runs (refuseCode opens a message box and moves
// focus); the Reset destructor clears it on every return path. The code must exist in the table
// under codeCondition, and the field then takes the combo's key, or null if the combo found none.
void TLookupFrame::FrameExit()
{
    if (m_inExit || !rowBeingEdited())
        return;
    m_inExit = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{m_inExit};
    if (!codeFitsKey(code())) {
        refuseCode();
        return;
    }
    dbLookField->updateRecord();
    Field *f = editedField();
    const QString c = code();
    if (c.isEmpty()) {
        if (f)
            f->setValue(QVariant());
        cbLookBox->clearSelection();
        return;
    }
    bool possible = true;
    const SqlCondition cond = codeCondition(c, &possible);
    if (!possible || !RowExists(KeyField, TableName, cond)) {
        refuseCode();
        return;
    }
    const QVariant key = cbLookBox->keyValue();
    if (key.isNull()) {
        if (f)
            f->setValue(QVariant());
        return;
    }
    if (f)
        f->setValue(key.toString().trimmed());
    dbLookField->setText(key.toString().trimmed());
}

// Any earlier chooser is deleted before a new one is built from CatalogClass, and the new one must
// be a TcData. With the name box focused it searches by NameField using the typed text, otherwise
// by the code. The chosen key is read before form.reset() destroys the chooser; null or invalid
// means nothing was chosen.
void TLookupFrame::sbLookClick()
{
    if (CatalogClass.isEmpty()) {
        SystemMessageBox(QStringLiteral("Nije pridružena forma za pregled !!!\nObratite se proizvodjačima programa."),
                         QStringLiteral("Pregled"), BoxIcon::Error);
        return;
    }
    delete CatalogForm.data();
    std::unique_ptr<TcMain> form(Screens::create(CatalogClass, window()));
    auto *chooser = qobject_cast<TcData *>(form.get());
    if (!chooser) {
        SystemMessageBox(QStringLiteral("Nije pridružena forma za pregled !!!\nObratite se proizvodjačima programa."),
                         QStringLiteral("Pregled"), BoxIcon::Error);
        return;
    }
    CatalogForm = chooser;
    if (cbLookBox->hasFocus() || (cbLookBox->lineEdit() && cbLookBox->lineEdit()->hasFocus())) {
        LookUpKeyField = NameField;
        if (!cbLookBox->currentText().isEmpty())
            TypedText = cbLookBox->currentText();
        LookUpKeyValue = TypedText.isEmpty() ? QVariant() : QVariant(TypedText);
    } else {
        LookUpKeyField.clear();
        LookUpKeyValue = code().isEmpty() ? QVariant() : QVariant(code());
    }
    chooser->LookUpMode = true;
    chooser->exec();
    chooser->LookUpMode = false;
    // The key this chooser handed back, not whatever a chooser opened from inside it left.
    const QVariant back = chooser->chosenKey();
    form.reset();
    if (back.isNull() || !back.isValid()) {
        cbLookBox->clearSelection();
        return;
    }
    // The list may have changed while the catalogue was open.
    if (cbLookBox->listSource())
        cbLookBox->reloadList();
    const QString chosen = back.toString().trimmed();
    if (m_kind == Kind::Izvestaj)
        dbLookField->setText(chosen);
    else if (rowBeingEdited())
        dbLookField->link.ensureEditing();
    Puni(chosen);
    Value = chosen;
    if (m_kind != Kind::Izvestaj)
        dbLookField->refresh();
}

// Commits both pending edits; the name combo is committed only when it holds focus, because
// otherwise its exit already ran.
void TLookupFrame::updateRecord()
{
    dbLookField->updateRecord();
    if (cbLookBox->hasFocus() || (cbLookBox->lineEdit() && cbLookBox->lineEdit()->hasFocus()))
        cbLookBoxExit();
}

void TLookupFrame::setRequiredLook(bool yellow)
{
    dbLookField->setRequiredLook(yellow);
    setRequiredBackground(cbLookBox, yellow);
}

// A new row starts empty; an existing row reloads the name for its stored code. dbLookFieldExit
// then re-runs the code check so that the name matches.
void TLookupFrame::prepareRow(bool inserting)
{
    if (inserting) {
        Value = QVariant();
        cbLookBox->clearSelection();
    } else {
        Puni(code());
        Value = code();
    }
    if (cbLookBox->listSource())
        cbLookBox->reloadList();
    // The name that belongs to the code shown.
    dbLookFieldExit();
}

// Closes the combo's list dataset when the dialog goes away; the list is reloaded when the name
// box next gains focus and finds the list empty.
void TLookupFrame::dialogClosed()
{
    if (Dataset *list = cbLookBox->listSource())
        list->close();
}

// Sets the code from outside without going through the exit checks; Puni still writes the field
// when the row is being edited.
void TLookupFrame::setCode(const QString &c)
{
    dbLookField->setText(c);
    if (c.isEmpty())
        cbLookBox->clearSelection();
    else
        Puni(c);
    Value = c.isEmpty() ? QVariant() : QVariant(c);
}

// Focus into the name box resets TypedText and loads the list if it is still empty. Focus out
// commits the choice, unless the popup took focus (the dropdown opening). An unmodified F2 is
// consumed only when the button is visible.
bool TLookupFrame::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn && (o == cbLookBox || o == cbLookBox->lineEdit())) {
        TypedText.clear();
        if (cbLookBox->listSource() && cbLookBox->count() == 0) {
            guarded(this, [this] { cbLookBox->reloadList(); });
        }
    }
    if (e->type() == QEvent::FocusOut && (o == cbLookBox || o == cbLookBox->lineEdit())) {
        auto *fe = static_cast<QFocusEvent *>(e);
        if (fe->reason() != Qt::PopupFocusReason) {
            guarded(this, [this] { cbLookBoxExit(); });
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_F2 && ke->modifiers() == Qt::NoModifier) {
            const bool inName = o == cbLookBox || o == cbLookBox->lineEdit();
            // Report filters call the catalogue from the name box only.
            if (sbLook->isVisible() && (m_kind != Kind::Izvestaj || inName)) {
                guarded(this, [this] { sbLookClick(); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// Re-sets the list source with the new key and name fields while keeping the current list dataset.
void SetLookUp(TLookupFrame *frame, const QString &keyField, const QString &nameField, const QString &catalogClass,
               const QString &table)
{
    frame->KeyField = keyField;
    frame->NameField = nameField;
    frame->CatalogClass = catalogClass;
    frame->TableName = table;
    frame->cbLookBox->setListSource(frame->cbLookBox->listSource(), keyField, nameField);
}

void SetLookUp(TfrmIzvestajLookUp *frame, const QString &keyField, const QString &nameField, const QString &table)
{
    SetLookUp(frame, keyField, nameField, QString(), table);
}

// Condition is ANDed into every code lookup by codeCondition, since this frame is of kind Uslov.
void SetUslovLookUp(TfrmUslovLookUp *frame, const QString &keyField, const QString &nameField, const QString &catalogClass,
                    const SqlCondition &condition, const QString &table)
{
    SetLookUp(frame, keyField, nameField, catalogClass, table);
    frame->Condition = condition;
}
