// A browse form hosting a detail grid: the detail follows the master's row by
// keys and mouse with one read per row the cursor rests on, never while the
// grids paint; the record actions act on the grid entered last; a detail refuses
// new rows without a master row; a save reads only the saved row again, and a
// detail's save its master's row too.
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"

#include <QAbstractItemModelTester>
#include <QSplitter>

namespace {

// Partners with their region's name and their number of contacts, as a list
// with joined and computed columns; contacts below them.
class PartnersAndContacts : public TcData {
public:
    explicit PartnersAndContacts(DetailOption option, Dataset *partnersDs = nullptr, Dataset *contactsDs = nullptr)
        : partners(partnersDs ? *partnersDs : ownPartners), contacts(contactsDs ? *contactsDs : ownContacts)
    {
        setObjectName(QStringLiteral("fTestPartneri"));
        resize(800, 600);
        partners.setConnection(&dmPodaci->acConnect);
        partners.setCommandText(QStringLiteral(
            "SELECT _Partner.*, _Region1.Naziv AS NazRegion1, "
            "(SELECT COUNT(*) FROM _PartnerKontakt k WHERE k.Partner = _Partner.Sifra) AS BrojKontakata "
            "FROM _Partner LEFT OUTER JOIN _Region1 ON _Partner.Region1 = _Region1.Sifra"));
        partners.setBaseTable(QStringLiteral("_Partner"));
        partners.setIndexFieldNames(QStringLiteral("Sifra"));
        contacts.setConnection(&dmPodaci->acConnect);
        contacts.setCommandText(QStringLiteral("select * from _PartnerKontakt"));
        contacts.setIndexFieldNames(QStringLiteral("Partner;RBr"));
        frmMain->setDataset(&partners);
        frmMain->setColumns({{QStringLiteral("Sifra"), QString(), 60},
                             {QStringLiteral("Naziv"), QString(), 160},
                             {QStringLiteral("NazRegion1"), QString(), 120},
                             {QStringLiteral("BrojKontakata"), QString(), 60}});
        detail = addDetailGrid(QStringLiteral("frmKontakti"), &contacts,
                               {{QStringLiteral("Partner"), QStringLiteral("Sifra")}}, option);
        detail->setColumns({{QStringLiteral("RBr"), QString(), 40},
                            {QStringLiteral("KontaktOsoba"), QString(), 200},
                            {QStringLiteral("Partner"), QString(), 60}});
        frmMain->DataDialog = new Dialog(frmMain, {QStringLiteral("Naziv"), QStringLiteral("Region1")}, [](Dataset &ds) {
            ds.fieldByName(QStringLiteral("Sifra")).setValue(GetNextKey(QStringLiteral("_Partner"), QStringLiteral("Sifra")));
        });
        detail->DataDialog = new Dialog(detail, {QStringLiteral("KontaktOsoba")}, [](Dataset &ds) {
            const QVariant partner = ds.fieldByName(QStringLiteral("Partner")).value();
            ds.fieldByName(QStringLiteral("RBr"))
                .setValue(QString::number(GetNextKey(QStringLiteral("_PartnerKontakt"), QStringLiteral("RBr"),
                                                     SqlCondition::equals(QStringLiteral("Partner"), partner))));
        });
        FormCreate();
    }
    void FormShow() override
    {
        partners.open();
        TcData::FormShow();
    }

    // One edit per field; `beforeSave` numbers a new row as the catalogue dialogs do.
    class Dialog : public TcDataDialog {
    public:
        Dialog(TfrmGrid *owner, const QStringList &fields, std::function<void(Dataset &)> beforeSave)
            : TcDataDialog(owner), m_beforeSave(std::move(beforeSave))
        {
            setObjectName(owner->objectName() + QStringLiteral("Dijalog"));
            for (const QString &f : fields) {
                auto *e = new DbEdit(TabSheet1);
                e->setObjectName(QStringLiteral("dbedt") + f);
                e->bind(dataset(), f);
                setTag(e, edits.isEmpty() ? TagFocusAlways : 0);
                addRow(f + QLatin1Char(':'), e);
                edits.insert(f, e);
            }
            FormCreate();
        }
        void aSaveExecute() override
        {
            updateRecord();
            if (inserting())
                m_beforeSave(*dataset());
            TcDataDialog::aSaveExecute();
        }
        QHash<QString, DbEdit *> edits;

    private:
        std::function<void(Dataset &)> m_beforeSave;
    };

    Dataset ownPartners{QStringLiteral("adsTestPartneri")};
    Dataset ownContacts{QStringLiteral("adsTestKontakti")};
    Dataset &partners;
    Dataset &contacts;
    TfrmGrid *detail;
};

class MasterDetailForm : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem'), (2, 'Banat')"));
    }
    // Partners 1..n; partner p has p % 4 contacts.
    void partners(int n)
    {
        Transaction t(conn());
        for (int p = 1; p <= n; ++p) {
            conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Region1) VALUES (:s, :n, 1)"),
                        {{QStringLiteral("s"), p}, {QStringLiteral("n"), QStringLiteral("Partner %1").arg(p, 3, 10, QLatin1Char('0'))}});
            for (int k = 1; k <= p % 4; ++k)
                conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) VALUES (:p, :r, :o)"),
                            {{QStringLiteral("p"), p}, {QStringLiteral("r"), QString::number(k)},
                             {QStringLiteral("o"), QStringLiteral("Osoba %1-%2").arg(p).arg(k)}});
        }
        t.commit();
    }
    quint64 statements() { return dmPodaci->acConnect.statementCount(); }
    // The contacts' names as the detail grid shows them.
    static QStringList shown(const TfrmGrid *f)
    {
        QStringList out;
        const DatasetModel *m = f->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, 1), Qt::DisplayRole).toString().trimmed();
        return out;
    }
    static QStringList expectedContacts(int partner)
    {
        QStringList out;
        for (int k = 1; k <= partner % 4; ++k)
            out << QStringLiteral("Osoba %1-%2").arg(partner).arg(k);
        return out;
    }
    // Waits until the detail has read (a rest of the master's cursor).
    static void rest() { QTest::qWait(400); }
    // The dataset's rows in the grid's cells of one row.
    static QString cell(const TfrmGrid *f, const QString &field)
    {
        const DatasetModel *m = f->model();
        const int row = f->dataset()->loadedCurrentRow();
        return m->data(m->index(row, columnOf(f, field)), Qt::DisplayRole).toString().trimmed();
    }
    int contactCount(int partner)
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _PartnerKontakt WHERE Partner = :p"), {{QStringLiteral("p"), partner}}).toInt();
    }

    HangGuard guard{30000};
};

TEST_P(MasterDetailForm, ContactsFollowThePartnerByKeysAndMouseWithOneReadWhereTheCursorRests)
{
    partners(60);
    PartnersAndContacts form(TcData::DetailOnly);
    QAbstractItemModelTester tester(form.detail->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(showActive(&form));
    ASSERT_NE(form.Splitter1, nullptr);
    EXPECT_EQ(form.Splitter1->widget(0), form.frmMain);
    EXPECT_EQ(form.Splitter1->widget(1), form.detail);
    EXPECT_EQ(form.masterFrame(form.detail), form.frmMain);
    EXPECT_EQ(form.masterFrame(form.frmMain), nullptr);
    EXPECT_TRUE(form.frmMain->dbGrid->hasFocus());
    EXPECT_EQ(shown(form.detail), expectedContacts(1));

    // Holding Down through forty partners: the detail grid paints all along and
    // reads nothing until the cursor rests, then once.
    const quint64 before = statements();
    for (int i = 0; i < 40; ++i) {
        QTest::keyPress(form.frmMain->dbGrid, Qt::Key_Down, Qt::NoModifier);
        QTest::keyRelease(form.frmMain->dbGrid, Qt::Key_Down, Qt::NoModifier);
        QApplication::processEvents();
        form.detail->dbGrid->viewport()->repaint();
        form.detail->sbGrid->repaint();
    }
    EXPECT_EQ(current(&form.partners, QStringLiteral("Sifra")), QStringLiteral("41"));
    EXPECT_EQ(statements(), before) << "a read while the cursor was moving";
    rest();
    EXPECT_EQ(statements(), before + 1);
    EXPECT_EQ(shown(form.detail), expectedContacts(41));
    EXPECT_EQ(form.detail->panelText(1), QStringLiteral("Slog: 1 od 1"));

    // A partner without contacts: an empty grid.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    rest();
    EXPECT_EQ(current(&form.partners, QStringLiteral("Sifra")), QStringLiteral("44"));
    EXPECT_EQ(shown(form.detail), QStringList());
    EXPECT_EQ(form.detail->panelText(1), QStringLiteral("Slog: 0 od 0"));

    // The mouse: a click on another partner's row.
    TDBGrid *grid = form.frmMain->dbGrid;
    grid->scrollToTop();
    QApplication::processEvents();
    const QRect r = grid->visualRect(form.frmMain->model()->index(2, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(current(&form.partners, QStringLiteral("Sifra")), QStringLiteral("3"));
    rest();
    EXPECT_EQ(shown(form.detail), expectedContacts(3));

    // Code that moves the master finds the detail up to date at once.
    ASSERT_TRUE(form.partners.locate(QStringLiteral("Sifra"), 7));
    EXPECT_EQ(form.contacts.recordCount(), 3);
    EXPECT_EQ(current(&form.contacts, QStringLiteral("KontaktOsoba")), QStringLiteral("Osoba 7-1"));
    QApplication::processEvents();
    EXPECT_EQ(shown(form.detail), expectedContacts(7));
    form.close();
}

TEST_P(MasterDetailForm, RecordActionsActOnTheGridEnteredLastAndNewContactsBelongToThePartner)
{
    partners(4);
    conn().exec(QStringLiteral("DELETE FROM _PartnerKontakt WHERE Partner = 2"));
    PartnersAndContacts form(TcData::DetailOnly);
    ASSERT_TRUE(showActive(&form));
    ASSERT_TRUE(form.partners.locate(QStringLiteral("Sifra"), 2));
    rest();
    auto *contactDialog = static_cast<PartnersAndContacts::Dialog *>(form.detail->DataDialog.data());

    // Into the contact grid by mouse: Ins opens the contact's dialog on a row of partner 2.
    QTest::mouseClick(form.detail->dbGrid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_EQ(form.activeGrid(), form.detail);
    for (const char *name : {"Prva", "Druga"}) {
        OnModal dialog([&](QWidget *w) {
            ASSERT_EQ(w, contactDialog);
            EXPECT_EQ(current(&form.contacts, QStringLiteral("Partner")), QStringLiteral("2"));
            contactDialog->cbKont->setChecked(false);
            type(contactDialog->edits.value(QStringLiteral("KontaktOsoba")), QLatin1String(name));
            save(contactDialog);
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(&form));
    }
    EXPECT_EQ(shown(form.detail), (QStringList{QStringLiteral("Prva"), QStringLiteral("Druga")}));
    RowStore rows;
    conn().exec(QStringLiteral("SELECT RBr, KontaktOsoba FROM _PartnerKontakt WHERE Partner = 2 ORDER BY RBr"), {}, &rows);
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.text(0, 0).trimmed(), QStringLiteral("1"));
    EXPECT_EQ(rows.text(1, 0).trimmed(), QStringLiteral("2"));

    // Del in the contact grid deletes the contact, not the partner.
    answerWith(mrYes);
    key(Qt::Key_Delete);
    EXPECT_EQ(messages.last(), QStringLiteral("Obrisati podatak !!! "));
    EXPECT_EQ(contactCount(2), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), 4);
    EXPECT_EQ(shown(form.detail).size(), 1);

    // Back in the partner grid, Ins is a partner's.
    QTest::mouseClick(form.frmMain->dbGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form.frmMain->dbGrid->visualRect(form.frmMain->model()->index(0, 1)).center());
    EXPECT_EQ(form.activeGrid(), form.frmMain);
    OnModal partnerDialog([&](QWidget *w) {
        EXPECT_EQ(w, form.frmMain->DataDialog.data());
        QTest::mouseClick(form.frmMain->DataDialog->btnOdustani, Qt::LeftButton);
    });
    key(Qt::Key_Insert);
    form.close();
}

TEST_P(MasterDetailForm, WithoutAMasterRowTheDetailIsEmptyAndRefusesNewRows)
{
    PartnersAndContacts form(TcData::DetailOnly);
    ASSERT_TRUE(showActive(&form));
    EXPECT_EQ(form.detail->model()->rowCount(), 0);
    form.detail->dbGrid->setFocus();
    EXPECT_EQ(form.activeGrid(), form.detail);
    for (Qt::Key k : {Qt::Key_Insert, Qt::Key_Return}) {
        messages.clear();
        key(k);
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Prvo izaberite slog u gornjoj tabeli.")});
        EXPECT_FALSE(form.detail->DataDialog->isVisible());
        EXPECT_EQ(form.contacts.state(), DatasetState::Browse);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _PartnerKontakt")).toInt(), 0);
    form.close();
}

TEST_P(MasterDetailForm, ASaveReadsTheSavedRowOnlyAndADetailsSaveOrDeletionItsMastersRow)
{
    partners(5);
    PartnersAndContacts form(TcData::DetailChangesMaster);
    ASSERT_TRUE(showActive(&form));
    auto *partnerDialog = static_cast<PartnersAndContacts::Dialog *>(form.frmMain->DataDialog.data());
    auto *contactDialog = static_cast<PartnersAndContacts::Dialog *>(form.detail->DataDialog.data());
    // Another desktop renames partner 5: only a full refresh shows it.
    conn().exec(QStringLiteral("UPDATE _Partner SET Naziv = 'Preimenovan' WHERE Sifra = 5"));

    // Partner 3 moves to region 2: its row shows the region's name, read with it.
    ASSERT_TRUE(form.partners.locate(QStringLiteral("Sifra"), 3));
    QApplication::processEvents();
    OnModal edit([&](QWidget *) {
        QLineEdit *region = partnerDialog->edits.value(QStringLiteral("Region1"));
        region->setFocus();
        clearByKeys(region);
        type(region, QStringLiteral("2"));
        save(partnerDialog);
    });
    form.aEdit->trigger();
    EXPECT_EQ(cell(form.frmMain, QStringLiteral("NazRegion1")), QStringLiteral("Banat"));

    // A new partner takes its place in the order and has no contacts.
    OnModal insert([&](QWidget *) {
        partnerDialog->cbKont->setChecked(false);
        type(partnerDialog->edits.value(QStringLiteral("Naziv")), QStringLiteral("Novi"));
        save(partnerDialog);
    });
    form.aInsert->trigger();
    ASSERT_TRUE(activate(&form));
    EXPECT_EQ(current(&form.partners, QStringLiteral("Sifra")), QStringLiteral("6"));
    EXPECT_EQ(form.partners.loadedCurrentRow(), 5);
    EXPECT_EQ(cell(form.frmMain, QStringLiteral("BrojKontakata")), QStringLiteral("0"));

    // A contact saved under partner 3 raises its count; so does a deletion lower it.
    ASSERT_TRUE(form.partners.locate(QStringLiteral("Sifra"), 3));
    rest();
    form.detail->dbGrid->setFocus();
    ASSERT_EQ(form.activeGrid(), form.detail);
    OnModal contact([&](QWidget *) {
        contactDialog->cbKont->setChecked(false);
        type(contactDialog->edits.value(QStringLiteral("KontaktOsoba")), QStringLiteral("Nova osoba"));
        save(contactDialog);
    });
    key(Qt::Key_Insert);
    ASSERT_TRUE(activate(&form));
    EXPECT_EQ(contactCount(3), 4);
    EXPECT_EQ(cell(form.frmMain, QStringLiteral("BrojKontakata")), QStringLiteral("4"));
    answerWith(mrYes);
    key(Qt::Key_Delete);
    EXPECT_EQ(contactCount(3), 3);
    EXPECT_EQ(cell(form.frmMain, QStringLiteral("BrojKontakata")), QStringLiteral("3"));

    // None of this read the list again: partner 5 still shows its old name.
    ASSERT_TRUE(form.partners.locate(QStringLiteral("Sifra"), 5));
    EXPECT_EQ(current(&form.partners, QStringLiteral("Naziv")), QStringLiteral("Partner 005"));
    // F5 reads the whole list.
    form.frmMain->dbGrid->setFocus();
    key(Qt::Key_F5);
    EXPECT_EQ(current(&form.partners, QStringLiteral("Naziv")), QStringLiteral("Preimenovan"));
    form.close();
}

TEST_P(MasterDetailForm, TheLinkEndsWithTheScreenAlsoAChoosersThatLeavesItsDataOpen)
{
    partners(3);
    Dataset partnersDs(QStringLiteral("adsP")), contactsDs(QStringLiteral("adsK"));
    {
        PartnersAndContacts form(TcData::DetailOnly, &partnersDs, &contactsDs);
        form.LookUpMode = true;
        ASSERT_TRUE(showActive(&form));
        EXPECT_TRUE(contactsDs.isActive());
        EXPECT_EQ(contactsDs.master(), &partnersDs);
        form.close();
        EXPECT_TRUE(partnersDs.isActive()) << "a chooser leaves its data open";
    }
    // The datasets outlive the screen: the detail is closed and follows nothing.
    EXPECT_FALSE(contactsDs.isActive());
    EXPECT_EQ(contactsDs.master(), nullptr);
    const quint64 before = statements();
    partnersDs.last();
    QTest::qWait(300);
    EXPECT_EQ(statements(), before);
    contactsDs.open();
    EXPECT_EQ(contactsDs.recordCount(), 1 + 2 + 3);
}

VENDROLIS_BOTH_ENGINES(MasterDetailForm);

} // namespace
