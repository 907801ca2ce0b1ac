// Replies holding every type of the management schema, one envelope per
// domain, each member at a value of its own: read through the binding's
// lookup, compared member by member, written back and read again unchanged.
#include <gtest/gtest.h>

#include "agent/soap/SoapBindings.h"
#include "tests/agent/soap/SchemaTestSupport.h"
#include "tests/agent/soap/SoapTestSupport.h"

namespace xatest {
void CheckSchemaEntities(SchemaChecker& c);
void CheckSchemaViews(SchemaChecker& c);
void CheckSchemaActions(SchemaChecker& c);
void CheckSchemaSchedules(SchemaChecker& c);
void CheckSchemaUsers(SchemaChecker& c);
void CheckSchemaAddressBooks(SchemaChecker& c);
void CheckSchemaRecording(SchemaChecker& c);
void CheckSchemaMetadata(SchemaChecker& c);
void CheckSchemaEMaps(SchemaChecker& c);
void CheckSchemaStatus(SchemaChecker& c);
} // namespace xatest

namespace {

// Builds a fresh checker over the body, runs the domain's check on it and joins each reported
// failure with a trailing newline. An empty result therefore means no mismatch, and comparing
// against "" lets the test print every failure at once.
std::string Failures(const xatest::BodyElements& body, void (*check)(xatest::SchemaChecker&))
{
    xatest::SchemaChecker checker(body);
    check(checker);
    std::string all;
    for (const auto& failure : checker.Failures())
        all += failure + "\n";
    return all;
}

TEST(SchemaFixtures, EveryTypeReadsWritesAndReadsAgainUnchanged)
{
    const struct {
        const char* fixture;
        void (*check)(xatest::SchemaChecker&);
        // The number of elements the read is expected to yield from this fixture's body.
        std::size_t types;
    } cases[] = {
        {"schema-entities.xml", xatest::CheckSchemaEntities, 16},
        {"schema-views.xml", xatest::CheckSchemaViews, 31},
        {"schema-actions.xml", xatest::CheckSchemaActions, 28},
        {"schema-schedules.xml", xatest::CheckSchemaSchedules, 50},
        {"schema-users.xml", xatest::CheckSchemaUsers, 22},
        {"schema-addressbooks.xml", xatest::CheckSchemaAddressBooks, 14},
        {"schema-recording.xml", xatest::CheckSchemaRecording, 33},
        {"schema-metadata.xml", xatest::CheckSchemaMetadata, 46},
        {"schema-emaps.xml", xatest::CheckSchemaEMaps, 30},
        {"schema-status.xml", xatest::CheckSchemaStatus, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // An ASSERT failure here returns from the whole test, so no fixture later in the table is
        // checked either.
        const auto first = xatest::ReadManagementBody(xatest::SoapFixture(c.fixture));
        ASSERT_EQ(first.rc, SOAP_OK);
        EXPECT_EQ(first.elements.size(), c.types);
        EXPECT_EQ(Failures(first, c.check), "");

        // Writing the first read and reading that text back must give the same members. Writing
        // the second read must then reproduce the text exactly, so a member dropped or altered on
        // the way shows up as a text difference.
        const std::string written = xatest::WriteManagementBody(first);
        const auto second = xatest::ReadManagementBody(written);
        // Streaming the written text prints the XML that failed to read.
        ASSERT_EQ(second.rc, SOAP_OK) << written;
        EXPECT_EQ(Failures(second, c.check), "") << written;
        EXPECT_EQ(xatest::WriteManagementBody(second), written);
    }
}

} // namespace
