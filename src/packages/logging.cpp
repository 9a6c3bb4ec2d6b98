#include <QLoggingCategory>

// Every message of the package code goes through this category.
Q_LOGGING_CATEGORY(lcPackages, "orvanel.packages")
