"""The host's tabular layer, reached through its C functions (libtessel_tabular.so)."""


def group_csv(grouper, csv_bytes, options):
    raise NotImplementedError("the tabular layer is not bound yet")
