// SPDX-License-Identifier: GPL-3.0-or-later
// `valkoran-cli save` and `load` against esc-sim on a pseudo-terminal: the file
// written from a real read, and the ESC put back by it, as its state file shows.
#include "CliAgainstSim.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace valkoran::clitest;

namespace {

class SetupAgainstSim : public CliAgainstSim {
protected:
    QString File(const QString& name) const { return dir_.filePath(name); }

    static QString Text(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static void Put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // What the ESC holds: its values block and custom cells.
    QJsonObject Held()
    {
        const QJsonObject state = DeviceState();
        return {{"values", state["values"]}, {"custom", state["custom"]}};
    }

    // Reads the ESC into `name` and checks the save said nothing but the read's message.
    void Save(const QString& name)
    {
        const CliRun r = Cli({"save", File(name)});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "message: Read OK\n");
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }

    // Changes running mode, a custom number, a plain value and the rotation on the ESC.
    void ChangeTheEsc()
    {
        const QJsonObject before = Held();
        const CliRun r = Cli({"send", "Runningmode=1", "TPX3=Custom:12", "QLR3=1", "MotorRotation=CCW"});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        ASSERT_NE(Held(), before);
    }
};

} // namespace

TEST_F(SetupAgainstSim, SaveChangeLoadPutsTheEscBack)
{
    Start();
    Save("track.json");
    const QJsonObject saved = Held();
    const QJsonObject file = Parse(Text(File("track.json")));
    EXPECT_EQ(file["parameters"].toObject()["TPX3"].toObject()["custom"].toInt(), 30);

    ChangeTheEsc();

    const CliRun r = Cli({"load", File("track.json")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "message: Read OK\nmessage: Send OK\nmessage: Read OK\n");
    EXPECT_EQ(Held(), saved);
    // The document printed is the read-back: the file's values, the custom number and the rotation.
    const QJsonObject doc = Parse(r.out);
    for (const QString& name : file["parameters"].toObject().keys())
        EXPECT_EQ(doc["parameters"].toObject()[name].toObject()["index"].toInt(),
                  file["parameters"].toObject()[name].toObject()["index"].toInt())
            << name.toStdString();
    EXPECT_EQ(doc["parameters"].toObject()["TPX3"].toObject()["summary"].toString(), "Custom: 30deg");
    EXPECT_EQ(doc["motor_rotation_text"].toString(), "CW");
}

TEST_F(SetupAgainstSim, RefusedFilesWriteNothingToTheEsc)
{
    Start();
    Save("good.json");
    const QString good = Text(File("good.json"));
    ChangeTheEsc(); // the file differs from the ESC, so a load that went through would show
    const QJsonObject initial = Held();

    QByteArray garbage(10 * 1024 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    const struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"unknown field", good.toUtf8().replace("\"QLR3\"", "\"QLR9\""), "unknown parameter \"QLR9\""},
        {"index beyond the option count",
         good.toUtf8().replace("\"Runningmode\": {\"index\": 2", "\"Runningmode\": {\"index\": 5"),
         "Runningmode value 5"},
        {"custom number out of range", good.toUtf8().replace("\"custom\": 30", "\"custom\": 99"),
         "TPX3 Custom number 99"},
        {"wrong format version", good.toUtf8().replace("\"format_version\": 1", "\"format_version\": 7"),
         "format version 7"},
        {"not JSON", "<setup>none</setup>", "not valid JSON"},
        {"truncated JSON", good.toUtf8().left(good.size() - 9), "not valid JSON"},
        {"10 MB of garbage", garbage, "larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        Put(File("bad.json"), c.bytes);
        const CliRun r = Cli({"load", File("bad.json")});
        EXPECT_EQ(r.exit, 2) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("message: [Load Setup] ")) << c.name << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.name << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Send OK")) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        EXPECT_EQ(Held(), initial) << c.name << ": a value reached the ESC";
    }
}

TEST_F(SetupAgainstSim, AnotherModelsSetupFollowsTheAnswer)
{
    Start();
    Save("other.json");
    const QJsonObject saved = Held();
    // The same values, as if saved from the drift ESC.
    Put(File("other.json"), Text(File("other.json"))
                                .toUtf8()
                                .replace("\"model\": \"Valkoran-P\"", "\"model\": \"Ampliora-D\"")
                                .replace("\"model_class\": 1", "\"model_class\": 2"));
    ChangeTheEsc();
    const QJsonObject changed = Held();

    CliRun r = Cli({"--no", "load", File("other.json")});
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("question: [Load Setup] This setup was saved from another model: Ampliora-D (model "
                               "class 2).\\nThe attached ESC is Valkoran-P (model class 1).\\nLoad its values anyway? -> no"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(Held(), changed);

    r = Cli({"--yes", "load", File("other.json")});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Ampliora-D") && r.err.contains("-> yes")) << r.err.toStdString();
    EXPECT_EQ(Held(), saved);
}

TEST_F(SetupAgainstSim, SaveAndLoadNeedOneFile)
{
    Start();
    const QJsonObject initial = Held();
    for (const QStringList& args : {QStringList{"save"}, QStringList{"load"}, QStringList{"load", "a", "b"}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.exit, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << r.err.toStdString();
    }
    // A folder that is not there: the read went well, the write did not.
    const CliRun r = Cli({"save", File("no/such/folder/x.json")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains("message: [Save Setup] The setup could not be saved to x.json")) << r.err.toStdString();
    EXPECT_EQ(Held(), initial);
}
