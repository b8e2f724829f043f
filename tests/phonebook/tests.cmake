# Tests of src/phonebook
