/*
 * Shows the about window with a fixed layout. The constructor places every control at a designed
 * position, and FormShow fills in the texts that depend on the workspace each time the window is
 * shown. Clicks on the web address or on the logo both go to Label4Click, which opens the home
 * page.
 */
#include "shell/about_dialog.h"

#include "shell/form_widgets.h"
#include "shell/images_widgets.h"
#include "project/version_check.h"
#include "project/workspace.h"

#include <QDir>
#include <QPushButton>

namespace swx {

namespace {
// The designed window is 148 pixels high; the workspace line below it adds the rest.
constexpr int Height = 192;
} // namespace

TFAbout::TFAbout(App_Context& ctx, QWidget* parent)
    : QDialog(parent)
    , Ctx(ctx)
{
    setObjectName(QStringLiteral("TFAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About..."));
    setFixedSize(425, Height);

    // Every label gets plain-text format, so a name or folder containing '<' is shown as written
    // instead of being read as markup.
    auto label = [this](const char* name, int left, int top, const QString& text, bool bold = false) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setObjectName(QLatin1String(name));
        l->move(left, top);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    Image2 = new Click_Label(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(32, 24, 81, 81);
    // The logo is drawn at 81 pixels to fill its 81 by 81 box.
    Image2->setPixmap(Draw_Logo(81));
    Label1 = label("Label1", 128, 24, QStringLiteral("Software Orvale "), true);
    Label2 = label("Label2", 128, 39, QString());
    Label6 = label("Label6", 128, 62, QStringLiteral("Software Code : "));
    Label9 = label("Label9", 240, 62, QString(), true);
    Label3 = label("Label3", 128, 77, QStringLiteral("Version :"));
    Label10 = label("Label10", 240, 77, QString(), true);
    Label8 = label("Label8", 128, 93, QStringLiteral("Document Code :"));
    Label12 = label("Label12", 240, 93, QString(), true);
    Label4 = new Click_Label(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setText(Maker_Web_Address());
    QPalette link = Label4->palette();
    link.setColor(QPalette::WindowText, QColor(0, 0, 160));
    Label4->setPalette(link);
    Label4->adjustSize();
    // The address ends near the right edge when it is longer than the designed space.
    Label4->move(std::min(316, 425 - 8 - Label4->width()), 131);
    L_Workspace = new QLabel(this);
    L_Workspace->setObjectName(QStringLiteral("L_Workspace"));
    L_Workspace->setTextFormat(Qt::PlainText);
    L_Workspace->setWordWrap(true);
    L_Workspace->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label is 385 pixels wide (425 - 32 - 8) and 36 high (192 - 152 - 4), and word wrap keeps
    // a long path inside it.
    L_Workspace->setGeometry(32, 152, 425 - 32 - 8, Height - 152 - 4);
    L_Workspace->setAccessibleName(QStringLiteral("Files folder"));
    Btn_OK = new QPushButton(QStringLiteral("OK"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(32, 115, 81, 22);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Label4, &Click_Label::clicked, this, [this] { Label4Click(); });
    // Both clickable controls open the same page through Label4Click.
    connect(Image2, &Click_Label::clicked, this, [this] { Label4Click(); });
    // The logo opens the same page as the address beside it.
    Image2->setAccessibleName(Label4->text());
    Image2->setAccessibleDescription(Label4->text());
    Name_Controls(this);
}

void TFAbout::FormShow()
{
    // These labels were created empty, so they are filled and resized here to fit the new texts.
    Label2->setText(Ctx.Ws.SW_Desc);
    Label9->setText(QStringLiteral("SWX9K41"));
    Label10->setText(QLatin1String(Own_Version));
    Label12->setText(QStringLiteral("MNX9K41"));
    for (QLabel* l : {Label2, Label9, Label10, Label12})
        l->adjustSize();
    // The folder is shown with the platform's separators, followed by the reason it was chosen.
    L_Workspace->setText(QStringLiteral("Settings and projects: %1 (%2)")
                             .arg(QDir::toNativeSeparators(Ctx.Ws.Dir_Workspace),
                                  Describe_Workspace_Source(Ctx.Ws.Workspace_From)));
    // The window size is set again on every show, so the designed 425 by 192 size is kept.
    setFixedSize(425, Height);
}

void TFAbout::Label4Click()
{
    // Home_Page_Url uses the built-in host with port 0, so the address carries no port.
    Open_Web_Address(Home_Page_Url());
}

} // namespace swx
