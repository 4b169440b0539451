/*
 * An edit dialog for the current row of a grid frame's dataset: bound controls sit on the tabs of
 * pcDialog, and the dialog prepares, checks and posts the row. FormShow sets the captions for
 * insert or edit and calls PrepareControls, which enables controls by their tag bits, marks
 * required fields, fills server defaults for a new row and places focus. Saving leaves the focused
 * field, checks the inputs and runs aSaveExecute. That gives the row a number, checks the primary
 * key against the server, checks required fields and lengths, posts through postRow, reads the
 * saved row again and tells the owning TcData. Cancel, Esc and closing all cancel an unfinished
 * edit of the row.
 */
#include "c_DataDialog.h"

#include "DbControls.h"
#include "YUDlg.h"
#include "c_Data.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/FieldCheck.h"
#include "data/Procedures.h"
#include "data/Routines.h"
#include "frm_Grid.h"
#include "data/Global.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

// Keeps the tag as the widget's "tag" property; PrepareControls tests its bits (TagKey,
// TagLockedOnEdit, TagFocusOnEdit, TagFocusAlways).
void setTag(QWidget *w, int tag)
{
    w->setProperty("tag", tag);
}

int tagOf(const QWidget *w)
{
    // A widget never tagged has no such property and reads as 0, so it stays enabled and claims no
    // focus.
    return w->property("tag").toInt();
}

TcDataDialog::TcDataDialog(TfrmGrid *owner) : TcMain(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("cDataDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(16);
    setFont(f);
    auto *v = new QVBoxLayout(this);
    pcDialog = new QTabWidget(this);
    pcDialog->setObjectName(QStringLiteral("pcDialog"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    pcDialog->addTab(TabSheet1, QStringLiteral("Podaci"));
    v->addWidget(pcDialog, 1);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Raised);
    v->addWidget(Bevel1);
    auto *h = new QHBoxLayout;
    cbKont = new QCheckBox(QStringLiteral("Kontinualan unos"), this);
    cbKont->setObjectName(QStringLiteral("cbKont"));
    h->addWidget(cbKont);
    h->addStretch(1);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOdustani = new QPushButton(this);
    btnOdustani->setObjectName(QStringLiteral("btnOdustani"));
    btnOdustani->setToolTip(QStringLiteral("Odustani"));
    // Neither button becomes the default when it takes focus; the two share one minimum size.
    for (QPushButton *b : {btnOk, btnOdustani}) {
        b->setMinimumSize(79, 21);
        b->setAutoDefault(false);
        h->addWidget(b);
    }
    v->addLayout(h);

    // Each action is added to the dialog itself, and with a window-wide context its key works from
    // any field on any tab.
    auto act = [this](const char *name, const QString &text, const QString &hint, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        addAction(a);
        return a;
    };
    // The text "&U redu" only lasts until FormShow, which changes it to "&Snimi" or "&Izmeni".
    aSave = act("aSave", QStringLiteral("&U redu"), QString(), QKeySequence(Qt::CTRL | Qt::Key_S));
    aCancel = act("aCancel", QStringLiteral("&Odustani"), QStringLiteral("Odustani"), {});
    aCut = makeEditAction(this, "aCut", QStringLiteral("&Odseci"), QStringLiteral("Odsecanje teksta"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    aCopy = makeEditAction(this, "aCopy", QStringLiteral("&Kopiraj"), QStringLiteral("Kopiraj tekst"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    aPaste = makeEditAction(this, "aPaste", QStringLiteral("&Spusti"), QStringLiteral("Spusti tekst"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    aSelectAll = makeEditAction(this, "aSelectAll", QStringLiteral("Označi &ceo tekst"), QStringLiteral("Označi ceo tekst"),
                                QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll");
    // Saving leaves the field being typed in first, as a click on the button does,
    // and takes nothing a field shows that it cannot hold.
    connect(aSave, &QAction::triggered, this, [this] {
        guarded(this, [this] {
            if (FieldFocus::leaveFocused(this) && FieldFocus::checkInputs(this))
                aSaveExecute();
        });
    });
    connect(aCancel, &QAction::triggered, this, [this] { guarded(this, [this] { aCancelExecute(); }); });
    // A click only triggers the action, so the button and Ctrl+S take the same guarded path
    // through the focus and input checks.
    connect(btnOk, &QPushButton::clicked, aSave, &QAction::trigger);
    connect(btnOdustani, &QPushButton::clicked, aCancel, &QAction::trigger);
    // Keeps the OK button matching the action. FormCreate ties the action's enabled state to the
    // row's state, so the button greys out when the row is not being edited.
    connect(aSave, &QAction::changed, this, [this] {
        btnOk->setText(aSave->text());
        btnOk->setEnabled(aSave->isEnabled());
    });
    btnOk->setText(aSave->text());
    btnOdustani->setText(aCancel->text());
    // Giving up checks nothing of what was typed.
    FieldFocus::leavesUnchecked(btnOdustani);
    pmDataDialog = new QMenu(this);
    pmDataDialog->setObjectName(QStringLiteral("pmDataDialog"));
    pmDataDialog->addAction(aCut);
    pmDataDialog->addAction(aCopy);
    pmDataDialog->addAction(aPaste);
    pmDataDialog->addSeparator();
    pmDataDialog->addAction(aSelectAll);
    setEditMenu(pmDataDialog);
}

TcDataDialog::~TcDataDialog() = default;

// Null once there is no owner frame; each caller checks for that.
Dataset *TcDataDialog::dataset() const
{
    return m_owner ? m_owner->dataset() : nullptr;
}

bool TcDataDialog::inserting() const
{
    Dataset *ds = dataset();
    return ds && ds->state() == DatasetState::Insert;
}

bool TcDataDialog::editingRow() const
{
    Dataset *ds = dataset();
    return ds && ds->isEditing();
}

// The form layout is created in TabSheet1 with the first row, and rows then appear in the order
// they are added.
void TcDataDialog::addRow(const QString &label, QWidget *control)
{
    if (!m_form) {
        m_form = new QFormLayout(TabSheet1);
        m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_form->addRow(label, control);
}

// The edit is bound but not laid out (addRow does that). With no name given, field Naziv gives the
// object name "dbedtNaziv".
DbEdit *TcDataDialog::boundEdit(const QString &field, const QString &objectName)
{
    auto *e = new DbEdit(TabSheet1);
    e->setObjectName(objectName.isEmpty() ? QStringLiteral("dbedt") + field : objectName);
    e->bind(dataset(), field);
    return e;
}

void TcDataDialog::FormCreate()
{
    TcMain::FormCreate();
    // The save action follows the row's state.
    if (Dataset *ds = dataset()) {
        // Runs once at once so the action is right before the first state change arrives.
        auto update = [this] { aSave->setEnabled(editingRow()); };
        connect(ds, &Dataset::stateChanged, this, update);
        update();
    }
}

// Lists every direct child widget of each page, even one that is not data-aware, so its tag still
// counts. Inside a child that is not a data control only data controls are gathered, at any depth.
// For example, a plain group box on page 1 holding a DbEdit gives two entries, both with page 1.
// Separate windows are skipped.
QList<TcDataDialog::PageControl> TcDataDialog::pageControls() const
{
    QList<PageControl> out;
    // A data-aware control answers for what is inside it (a frame's boxes).
    std::function<void(QWidget *, int)> nested = [&](QWidget *container, int page) {
        for (QObject *o : container->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow())
                continue;
            if (DataControl *c = DataControl::of(w))
                out << PageControl{w, c, page};
            else
                nested(w, page);
        }
    };
    for (int page = 0; page < pcDialog->count(); ++page) {
        QWidget *p = pcDialog->widget(page);
        if (!p)
            continue;
        for (QObject *o : p->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow())
                continue;
            DataControl *c = DataControl::of(w);
            out << PageControl{w, c, page};
            if (!c)
                nested(w, page);
        }
    }
    return out;
}

// Only controls that are bound to a field; the checks, saving and column look-ups all go through
// this list.
QList<TcDataDialog::PageControl> TcDataDialog::dataControls() const
{
    QList<PageControl> out;
    for (const PageControl &pc : pageControls())
        if (pc.data && pc.data->isBound())
            out << pc;
    return out;
}

// Cached per dataset and lower-cased column, so "Naziv" and "NAZIV" share one answer.
// PrepareControls clears the cache for each new row.
bool TcDataDialog::isRequired(DataControl *c)
{
    // Asked once per control's dataset and column while a row is prepared and saved.
    const QPair<Dataset *, QString> key{c->dataSource(), c->dataField().toLower()};
    auto it = m_required.constFind(key);
    if (it != m_required.constEnd())
        return it.value();
    const bool r = c->isRequired();
    m_required.insert(key, r);
    return r;
}

void TcDataDialog::FormShow()
{
    TcMain::FormShow();
    const bool ins = inserting();
    aSave->setText(ins ? QStringLiteral("&Snimi") : QStringLiteral("&Izmeni"));
    btnOk->setText(aSave->text());
    setWindowTitle(ins ? QStringLiteral("Unos podataka") : QStringLiteral("Izmena podataka"));
    cbKont->setChecked(ins);
    cbKont->setEnabled(ins);
    PrepareControls();
}

// A new row gives focus to key and focus-always controls. An edited row disables key and locked
// controls and gives focus to focus-on-edit and focus-always controls. When several qualify, the
// last in page order wins, and a disabled control never takes focus.
void TcDataDialog::PrepareControls()
{
    m_required.clear();
    const bool ins = inserting();
    QWidget *focus = nullptr;
    QList<Dataset *> defaultSets;
    QStringList tables;
    QList<DataControl *> withDefaults;
    for (const PageControl &pc : pageControls()) {
        const int tag = tagOf(pc.widget);
        bool enabled = true, takesFocus = false;
        if (ins) {
            if (tag & (TagKey | TagFocusAlways))
                takesFocus = true;
        } else {
            if (tag & (TagKey | TagLockedOnEdit))
                enabled = false;
            if (tag & (TagFocusOnEdit | TagFocusAlways))
                takesFocus = true;
        }
        pc.widget->setEnabled(enabled);
        if (takesFocus && enabled)
            focus = pc.data ? pc.data->inputWidget() : pc.widget;
        if (!pc.data || !pc.data->isBound())
            continue;
        pc.data->prepareRow(ins);
        pc.data->setRequiredLook(isRequired(pc.data));
        // Server defaults are only gathered while inserting.
        const QString table = ins ? pc.data->defaultsTable() : QString();
        if (!table.isEmpty()) {
            if (!defaultSets.contains(pc.data->dataSource()))
                defaultSets << pc.data->dataSource();
            // Each table is quoted and listed once, so two controls on table Partner send
            // 'Partner' a single time in the comma-separated @Tabele list.
            const QString quoted = QLatin1Char('\'') + table + QLatin1Char('\'');
            if (!tables.contains(quoted))
                tables << quoted;
            withDefaults << pc.data;
        }
    }
    if (ins && !tables.isEmpty()) {
        withProcedure(dmPodaciZajednicke ? dmPodaciZajednicke->spVratiKoloneSaDefValue : nullptr,
                      QStringLiteral("sp_VratiKoloneSaDefValue"), SharedConnection, [&](StoredProc &p) {
                          p.setParameter(QStringLiteral("@Tabele"), tables.join(QLatin1Char(',')));
                          p.open();
                          for (p.first(); !p.eof(); p.next()) {
                              QString def = p.fieldByName(QStringLiteral("COLUMN_DEF")).asString();
                              // Strips every parenthesis and quote from the stored default, so
                              // ('0') becomes 0.
                              def.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('\''));
                              const QString column = p.fieldByName(QStringLiteral("COLUMN_NAME")).asString();
                              // A column's default goes to each gathered dataset that has a field
                              // of that name and is still editing.
                              for (Dataset *ds : defaultSets) {
                                  Field *f = ds->findField(column);
                                  if (!f || !ds->isEditing())
                                      continue; // a default of a column the dataset lacks is skipped
                                  try {
                                      f->setValue(def);
                                  } catch (const DbError &) {
                                      // An expression default (a function call) is left to the database.
                                  }
                              }
                          }
                      });
        // Each control that asked for defaults is told once all of them are written.
        for (DataControl *c : withDefaults)
            c->defaultsApplied();
    }
    // Without a control of its own the row starts in the dialog's first field, also
    // after a save in continuous entry (not in the field the last row ended in).
    if (!focus)
        for (const PageControl &pc : pageControls()) {
            QWidget *w = pc.data ? pc.data->inputWidget() : pc.widget;
            // The fallback control must be enabled, not hidden and reachable with Tab.
            if (w && w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus)) {
                focus = w;
                break;
            }
        }
    // The descendant's PrepareRow hook runs after defaults are applied and before focus is set, so
    // it can change the row's starting values.
    PrepareRow();
    if (focus)
        focus->setFocus();
}

// Pushes each bound control's contents into its field; aSaveExecute does this before any check
// reads the fields.
void TcDataDialog::updateRecord()
{
    for (const PageControl &pc : dataControls())
        pc.data->updateRecord();
}

// Returns the first bound control whose field matches the column case-insensitively, reporting its
// page through pageOut when asked. Null if none matches.
QWidget *TcDataDialog::controlForColumn(const QString &column, int *pageOut) const
{
    for (const PageControl &pc : dataControls()) {
        if (pc.data->dataField().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (pageOut)
            *pageOut = pc.page;
        return pc.data->inputWidget();
    }
    return nullptr;
}

// Stops at the first required control that is empty: it shows its page, warns once and focuses its
// input.
bool TcDataDialog::checkRequired()
{
    for (const PageControl &pc : dataControls()) {
        if (!pc.data->isEmpty() || !isRequired(pc.data))
            continue;
        pcDialog->setCurrentIndex(pc.page);
        YUMessageDlg(QStringLiteral("Unos vrednosti u polje je obavezno!"), MsgDlgType::Warning, mbOK);
        pc.data->inputWidget()->setFocus();
        return false;
    }
    return true;
}

// Like checkRequired, but for the first field whose value exceeds the field's maximum length; the
// message names the control's caption and the limit.
bool TcDataDialog::checkLengths()
{
    for (const PageControl &pc : dataControls()) {
        const Field *f = pc.data->field();
        if (!f || !FieldCheck::tooLong(*f))
            continue;
        pcDialog->setCurrentIndex(pc.page);
        YUMessageDlg(FieldCheck::tooLongMessage(captionOf(pc.widget), FieldCheck::maxLength(*f)), MsgDlgType::Warning, mbOK);
        pc.data->inputWidget()->setFocus();
        return false;
    }
    return true;
}

// A null Decimal or Float field becomes 0. A non-null FixedText field holding an empty string
// becomes null.
void TcDataDialog::normalise()
{
    for (const PageControl &pc : dataControls()) {
        Field *f = pc.data->field();
        if (!f)
            continue;
        const FieldType t = f->dataType();
        if ((t == FieldType::Decimal || t == FieldType::Float) && f->isNull())
            f->setValue(0);
        else if (t == FieldType::FixedText && !f->isNull() && f->asString().isEmpty())
            f->setValue(QVariant()); // an empty 8-bit text is stored as nothing
    }
}

void TcDataDialog::aSaveExecute()
{
    Dataset *ds = dataset();
    if (!ds)
        return;
    updateRecord();
    const QString table = ds->baseTable();
    m_numberedRow = false;
    // With keepTyped, a number the user typed is kept and only an empty one is generated. Without
    // it, an inserted row always takes GetNextKey's value.
    if (m_numbering && inserting()) {
        Field &number = ds->fieldByName(m_numbering->column);
        if (!m_numbering->keepTyped || number.isNull()) {
            number.setValue(GetNextKey(m_numbering->table, m_numbering->column,
                                       m_numbering->condition ? m_numbering->condition() : SqlCondition()));
            m_numberedRow = true;
        }
    }
    QStringList keys;
    // The table's primary key columns, in the order sp_PrimarniKljucevi returns them.
    withProcedure(dmPodaciZajednicke ? dmPodaciZajednicke->spPrimarniKljucevi : nullptr, QStringLiteral("sp_PrimarniKljucevi"),
                  SharedConnection, [&](StoredProc &p) {
                      p.setParameter(QStringLiteral("@table_name"), table);
                      p.open();
                      for (p.first(); !p.eof(); p.next())
                          keys << p.fieldByName(QStringLiteral("COLUMN_NAME")).asString();
                  });
    QStringList keyFields, where;
    QVariantList keyValues;
    QVariantMap params;
    QString emptyColumn, lastColumn;
    // Builds a parameterised condition. Keys Partner and Sifra give "Partner = :k0 and Sifra =
    // :k1". The loop stops at the first key column that is missing, null or blank text, including
    // text of only spaces.
    for (const QString &k : keys) {
        Field *f = ds->findField(k);
        lastColumn = k;
        if (!f || f->isNull() || (isTextType(f->dataType()) && f->asString().trimmed().isEmpty())) {
            emptyColumn = k;
            break;
        }
        keyFields << f->fieldName();
        keyValues << f->value();
        const QString p = QStringLiteral("k%1").arg(params.size());
        where << QStringLiteral("%1 = :%2").arg(SqlText::checkedIdentifier(k), p);
        params.insert(p, ds->writeValue(*f));
    }
    bool exists = false;
    // A number the dialog gives needs no look-up: the post takes the next free one.
    if (emptyColumn.isEmpty() && inserting() && !keys.isEmpty() && !m_numberedRow) {
        RowStore rs;
        SharedConnection->exec(QStringLiteral("select * from %1 where %2 LIMIT 1")
                                   .arg(SqlText::checkedIdentifier(table), where.join(QStringLiteral(" and "))),
                               params, &rs);
        exists = rs.rowCount() > 0;
    }
    if (!emptyColumn.isEmpty() || exists) {
        YUMessageDlg(!emptyColumn.isEmpty() ? QStringLiteral("Vrednost primarnog ključa ne može biti prazno polje.")
                                            : QStringLiteral("Vrednost sa unetim primarnim ključem vec postoji."),
                     MsgDlgType::Warning, mbOK);
        int page = 0;
        // The empty key column's control takes focus, or, for a duplicate, the last key column's
        // control.
        if (QWidget *w = controlForColumn(!emptyColumn.isEmpty() ? emptyColumn : lastColumn, &page)) {
            pcDialog->setCurrentIndex(page);
            w->setFocus();
        }
        return;
    }
    if (!checkRequired() || !checkLengths())
        return;
    // If the dataset has left editing by now, nothing is posted and the dialog stays open.
    if (!ds->isEditing())
        return;
    normalise();
    // A numbered dialog may give the row another number as it posts (postRow).
    try {
        if (!postRow(*ds))
            return;
    } catch (const DbError &e) {
        // A duplicate key matched by setUniqueMessage keeps the dialog open. A changed row drops
        // the edit and closes the dialog. Any other database error is passed on.
        if (e.kind() == DbError::DuplicateKey && refuseDuplicate(e))
            return;
        if (e.kind() != DbError::RowChanged)
            throw;
        // The list shows the row as it is now (or no more); the change typed here is dropped.
        YUMessageDlg(e.message(), MsgDlgType::Warning, mbOK);
        reject();
        return;
    }
    // The saved row is read again by its key, with its joined and computed columns,
    // instead of the whole list (F5 reads everything). The key as the database
    // stored it: the posted row holds what the engine handed back.
    const QStringList rowKey = ds->rowKey();
    // A row with a positive record number and a row key is read again alone. Otherwise the whole
    // list is read again and the cursor is placed back on the key values taken after the post.
    if (!rowKey.isEmpty() && ds->recNo() > 0) {
        QVariantList rowKeyValues;
        for (const QString &k : rowKey)
            rowKeyValues << ds->fieldByName(k).value();
        ds->refreshRow(rowKeyValues);
    } else {
        keyValues.clear();
        for (const QString &k : std::as_const(keyFields))
            keyValues << ds->fieldByName(k).value();
        ds->requery();
        if (!keyFields.isEmpty())
            ds->locate(keyFields.join(QLatin1Char(';')), keyValues, LocateOptions{false, false, false});
    }
    // The owning screen may read its master row again (DetailChangesMaster).
    if (TcData *form = m_owner ? m_owner->owner() : nullptr)
        form->rowWritten(m_owner);
    if (cbKont->isChecked()) {
        // Continuous entry: the next row at once, with defaults and focus again.
        ds->append();
        PrepareControls();
        return;
    }
    accept();
}

// Posts a new numbered row through PostNumbered with the same table, column and condition used for
// its number; everything else is a plain post. A false result ends the save with the dialog still
// open.
bool TcDataDialog::postRow(Dataset &ds)
{
    if (m_numberedRow && ds.state() == DatasetState::Insert)
        PostNumbered(ds, m_numbering->table, m_numbering->column,
                     m_numbering->condition ? m_numbering->condition() : SqlCondition());
    else
        ds.post();
    return true;
}

// The pairs are checked in the order added, so the first pair whose column the error names is the
// one shown.
void TcDataDialog::setUniqueMessage(const QString &column, const QString &message)
{
    m_uniqueMessages.append({column, message});
}

bool TcDataDialog::refuseDuplicate(const DbError &e)
{
    for (const auto &u : std::as_const(m_uniqueMessages)) {
        if (!e.names(u.first))
            continue;
        YUMessageDlg(u.second, MsgDlgType::Warning, mbOK);
        int page = 0;
        if (QWidget *w = controlForColumn(u.first, &page)) {
            pcDialog->setCurrentIndex(page);
            w->setFocus();
        }
        return true;
    }
    return false;
}

void TcDataDialog::aCancelExecute()
{
    Dataset *ds = dataset();
    if (ds && ds->isEditing())
        ds->cancel();
    reject();
}

// Only a bare Esc cancels; returning true keeps the key from going further.
bool TcDataDialog::FormKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        guarded(this, [this] { aCancelExecute(); });
        return true;
    }
    return TcMain::FormKeyPress(event);
}

// Tells each bound control the dialog is closing, then cancels an edit still open, so closing from
// the title bar leaves no row half-edited.
void TcDataDialog::FormClose()
{
    TcMain::FormClose();
    for (const PageControl &pc : dataControls())
        pc.data->dialogClosed();
    Dataset *ds = dataset();
    if (ds && ds->isEditing())
        ds->cancel();
}
