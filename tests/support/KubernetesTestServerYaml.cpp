/*
 * Converts between JSON and YAML, so that the server can take YAML bodies and give YAML answers.
 * emitValue and toJson walk the value recursively, one in each direction. They agree on strings:
 * those are written in double quotes, and a quoted scalar is read back as a string whatever its
 * text.
 */
#include "KubernetesTestServer.h"

#include <QJsonArray>

#include <yaml-cpp/yaml.h>

namespace obre::test {

namespace {

// Writes one value and, through itself, everything inside it; the emitter keeps track of the
// nesting, so each Begin needs its End.
void emitValue(YAML::Emitter &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        out << YAML::BeginMap;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            out << YAML::Key << it.key().toStdString() << YAML::Value;
            emitValue(out, it.value());
        }
        out << YAML::EndMap;
        break;
    }
    case QJsonValue::Array:
        out << YAML::BeginSeq;
        for (const QJsonValue &element : value.toArray())
            emitValue(out, element);
        out << YAML::EndSeq;
        break;
    case QJsonValue::Bool:
        out << value.toBool();
        break;
    case QJsonValue::Double:
        // Whole numbers are written as integers. For 2.5 toInteger falls back to 0, which differs,
        // so it is written as a double.
        if (value.toDouble() == double(value.toInteger()))
            out << value.toInteger();
        else
            out << value.toDouble();
        break;
    case QJsonValue::String:
        // Without the quotes a string such as "true" or "123" would be read back as a boolean or a
        // number.
        out << YAML::DoubleQuoted << value.toString().toStdString();
        break;
    default:
        out << YAML::Null;
    }
}

QJsonValue toJson(const YAML::Node &node)
{
    switch (node.Type()) {
    case YAML::NodeType::Map: {
        QJsonObject object;
        // A key that is itself a map or a list does not convert to a string and throws;
        // jsonFromYaml catches that.
        for (const auto &entry : node)
            object.insert(QString::fromStdString(entry.first.as<std::string>()), toJson(entry.second));
        return object;
    }
    case YAML::NodeType::Sequence: {
        QJsonArray array;
        for (const auto &element : node)
            array.append(toJson(element));
        return array;
    }
    case YAML::NodeType::Scalar: {
        const std::string text = node.Scalar();
        // The parser gives a quoted scalar the tag "!".
        if (node.Tag() == "!")
            return QString::fromStdString(text); // quoted: a string whatever it reads like
        // Of the plain scalars, only true, false and whole numbers get a type of their own;
        // others, such as yes, stay strings.
        if (text == "true" || text == "false")
            return text == "true";
        bool isNumber = false;
        const qint64 number = QString::fromStdString(text).toLongLong(&isNumber);
        if (isNumber)
            return number;
        return QString::fromStdString(text);
    }
    default:
        return QJsonValue::Null;
    }
}

} // namespace

QByteArray yamlFromJson(const QJsonObject &object)
{
    YAML::Emitter out;
    emitValue(out, object);
    return QByteArray(out.c_str()) + '\n';
}

// Text that does not parse, and a document whose top is not a map, both give an empty object.
QJsonObject jsonFromYaml(const QByteArray &yaml)
{
    try {
        return toJson(YAML::Load(yaml.toStdString())).toObject();
    } catch (const YAML::Exception &) {
        return {};
    }
}

QJsonObject KubernetesTestServer::bodyObject(const HttpRequest &request)
{
    // Only the start is compared, so a charset after the type does no harm; any other content type
    // is read as JSON.
    return request.header("Content-Type").startsWith("application/yaml") ? jsonFromYaml(request.body)
                                                                         : request.json().object();
}

HttpResponse KubernetesTestServer::getYaml(const ResourcePath &path) const
{
    HttpResponse answer = get(path);
    // Only a successful answer is converted; an error keeps its original form.
    if (answer.status == 200)
        return HttpResponse::text(yamlFromJson(QJsonDocument::fromJson(answer.body).object()), 200, "application/yaml");
    return answer;
}

} // namespace obre::test
