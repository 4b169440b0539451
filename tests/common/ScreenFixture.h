#pragma once
#include "TestDatabase.h"
#include "UiHelpers.h"
#include "data/DataModules.h"
#include "framework/c_Data.h"

#include <QTemporaryDir>

// A test database with both data modules connected to it, the application's key
// hooks installed, a private AppFolder, and every message recorded and answered
// by the test (OK unless told otherwise).
class ScreenTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Answers the next messages with `result`.
    void answerWith(int result) { messages.answerWith(result); }
    MessageLog messages;
    QStringList messageTexts() const { return messages.texts(); }

private:
    // Layout and geometry files of one test never meet another's.
    QTemporaryDir m_appFolder;
    QString m_savedAppFolder;
};

// A browse form over any query, for dialogs that no catalogue has.
class TestBrowse : public TcData {
public:
    TestBrowse(const QString &sql, const QString &index, const QStringList &columns)
    {
        setObjectName(QStringLiteral("fTest"));
        data.setConnection(&dmPodaci->acConnect);
        data.setCommandText(sql);
        data.setIndexFieldNames(index);
        frmMain->setDataset(&data);
        QList<GridColumn> cols;
        for (const QString &c : columns)
            cols << GridColumn{c, QString(), 80};
        frmMain->setColumns(cols);
        FormCreate();
    }
    void FormShow() override
    {
        data.open();
        TcData::FormShow();
    }
    Dataset data;
};
