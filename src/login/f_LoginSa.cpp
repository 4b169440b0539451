/*
 * Builds a frameless one-line dialog on the TcSystem base for editing AdminConnectionString. It
 * hides the base's OK, Cancel and bevel and puts an editor and a tool button on the system panel.
 * FormCreate fills the editor from the global and gives the button its arrow picture. Pressing the
 * button writes the text back to the global and accepts. loadGlyph turns a picture file into a
 * button icon with a transparent background.
 */
#include "f_LoginSa.h"

#include "data/Global.h"
#include "data/Paths.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <stdexcept>

QPixmap loadGlyph(const QString &file)
{
    const QImage image(file);
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("Ne mogu da učitam sliku %1").arg(file).toStdString());
    QPixmap glyph = QPixmap::fromImage(image);
    // Pixel (0, height-1) picks the transparent colour, and every pixel of that colour is masked
    // out, not only the border ones.
    glyph.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    return glyph;
}

TfLoginSa::TfLoginSa(QWidget *parent) : TcSystem(parent)
{
    setObjectName(QStringLiteral("fLoginSa"));
    setWindowTitle(QStringLiteral("Konekcija - - -"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    btnOK->hide();
    btnCancel->hide();
    bevel->hide();
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    edtConSa = new QLineEdit(pnlSystem);
    edtConSa->setObjectName(QStringLiteral("edtConSa"));
    edtConSa->setFixedWidth(441);
    spOK = new QToolButton(pnlSystem);
    spOK->setObjectName(QStringLiteral("spOK"));
    spOK->setAutoRaise(true);
    spOK->setToolTip(QStringLiteral("Zatvori prozor"));
    line->addWidget(edtConSa);
    line->addWidget(spOK);
    content->addLayout(line);
    if (auto *outer = pnlSystem->layout())
        outer->setContentsMargins(3, 3, 3, 3);
    // The width is fixed at 470 to hold the 441-wide editor, the button and the 3-pixel margins;
    // the height follows the layout's own hint.
    setFixedSize(470, sizeHint().height());
    connect(spOK, &QToolButton::clicked, this, [this] { spOKClick(); });
    // FormCreate runs last because it writes to edtConSa and spOK, which must exist by then.
    guarded(this, [this] { FormCreate(); });
}

void TfLoginSa::FormCreate()
{
    TcSystem::FormCreate();
    // The string is shown even when the arrow's picture is missing.
    edtConSa->setText(AdminConnectionString);
    // loadGlyph throws on an unreadable file, so the icon steps below are skipped and spOK stays
    // without a picture.
    const QPixmap arrow = loadGlyph(Paths::picture(QStringLiteral("Glyph/bluearrow.bmp")));
    spOK->setIcon(arrow);
    spOK->setIconSize(arrow.size());
}

void TfLoginSa::spOKClick()
{
    // The global changes only through this button, so the edit is kept only when the dialog is
    // accepted this way.
    AdminConnectionString = edtConSa->text();
    accept();
}
