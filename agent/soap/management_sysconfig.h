// The management service's system configuration operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
