// SPDX-License-Identifier: MIT
#include "ui/info_window.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>

#include "commands/export_command.h"
#include "commands/report_format.h"
#include "ui/program_icon.h"
#include "ui/window_layout.h"

namespace qalix {

namespace {

constexpr const char* kVersionDate = "Oct 02, 2012";
constexpr const char* kHomePage = "qalix.example.org";
constexpr const char* kMailAddress = "telemetry@example.org";

// The label is a child of `parent`, which owns it, and is placed at a fixed geometry. It is
// returned so the caller can style it further.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

// Starts from the system's general font, with the size and weight given.
QFont SansFont(double pointSize, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // The labels were measured for a narrow face; a condensed cut keeps their texts whole.
    font.setStretch(QFont::Condensed);
    return font;
}

// The underline and pure blue only make the label look like a link; no handler is connected here.
void MakeLinkLook(QLabel* label)
{
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
}

}  // namespace

QString VersionText()
{
    return QStringLiteral("Version %1    (%2)").arg(QLatin1String(kVersion), QLatin1String(kVersionDate));
}

// Qt::Window makes this a window of its own, even with a parent. The white background shows only
// with autoFillBackground on. Places and sizes are given in the units TwipRect and Px take.
Info::Info(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("Info");
    setWindowTitle("Info");
    setWindowIcon(ProgramIcon());
    setFont(SansFont(8.25));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    resize(Px(5010), Px(2730));

    AddLabel(this, "Label1", kProgramTitle, TwipRect(120, 120, 4695, 375))->setFont(SansFont(13.5));
    AddLabel(this, "Label3", kAttribution, TwipRect(120, 600, 3255, 255));
    QLabel* author = AddLabel(this, "Label8", "QORVEN", TwipRect(120, 960, 735, 255));
    author->setFont(SansFont(8.25, true));

    auto* versionFrame = new QGroupBox(this);
    versionFrame->setObjectName("Frame1");
    versionFrame->setGeometry(TwipRect(120, 1320, 3375, 615));
    QLabel* version = AddLabel(versionFrame, "Label2", VersionText(), TwipRect(120, 240, 3135, 255));
    version->setAlignment(Qt::AlignCenter);

    // The image label has no text. Its picture is asked for at the label's device pixel ratio.
    QLabel* image = AddLabel(this, "Image1", {}, TwipRect(3960, 1080, 960, 960));
    image->setPixmap(ProgramPicture(image->devicePixelRatioF()));
    image->setAlignment(Qt::AlignCenter);

    AddLabel(this, "Label6", "Homepage:", TwipRect(120, 2160, 855, 255));
    MakeLinkLook(AddLabel(this, "Label4", kHomePage, TwipRect(1080, 2160, 1815, 255)));
    AddLabel(this, "Label7", "e-mail:", TwipRect(120, 2400, 615, 255));
    MakeLinkLook(AddLabel(this, "Label5", kMailAddress, TwipRect(1080, 2400, 1815, 255)));
}

}  // namespace qalix
